// The failure every text operation reports: a font that cannot be used, a text over the bounds,
// a style that makes no sense. Callers wrap text steps with engine::guarded, which logs it.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class TextError : public std::runtime_error {
 public:
  explicit TextError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
