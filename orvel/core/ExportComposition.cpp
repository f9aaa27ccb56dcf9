/*
 * Holds the shared record in a function-local static, built on first use.
 */
#include "orvel/core/ExportComposition.h"

namespace orvel {

ExportComposition& exportComposition() {
  static ExportComposition record;
  return record;
}

}  // namespace orvel
