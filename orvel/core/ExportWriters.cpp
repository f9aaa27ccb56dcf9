/*
 * Keeps one replaceable callback in a function-local static and runs it on request.
 */
#include "orvel/core/ExportWriters.h"

#include "engine/core/Guard.h"

namespace orvel {

namespace {
std::function<void()>& writer() {
  static std::function<void()> w;
  return w;
}
}  // namespace

void setExportWriter(std::function<void()> w) { writer() = std::move(w); }

void runExportWriter() {
  // An empty std::function tests false, so nothing runs without a writer.
  if (writer()) engine::guarded("Export placements failed: ", writer());
}

}  // namespace orvel
