// The one way a step is wrapped: run it; if it throws, log the step's short text with the
// failure's message and carry on. Frames, routines, host messages and workers all use this, so
// no exception ever escapes into the engine loop.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

void logFailure(std::string_view what, std::string_view message);

// Returns true when the step ran to the end.
template <typename F>
bool guarded(std::string_view what, F&& step) noexcept {
  try {
    std::forward<F>(step)();
    return true;
  } catch (const std::exception& e) {
    logFailure(what, e.what());
  } catch (...) {
    logFailure(what, "unknown failure");
  }
  return false;
}

}  // namespace engine
