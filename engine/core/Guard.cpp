/*
 * Logs what and message as one error line, adding no separator.
 */
#include "engine/core/Guard.h"

#include <string>

namespace engine {

void logFailure(std::string_view what, std::string_view message) {
  std::string line(what);
  line.append(message);
  log::error(line);
}

}  // namespace engine
