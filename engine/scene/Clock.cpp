/*
 * Turns either a fixed step or the steady clock into per-frame deltas, capped before scaling and
 * then summed into scaled and unscaled totals.
 */
#include "engine/scene/Clock.h"

#include <algorithm>

namespace engine {

Clock::Clock(Mode mode, double fixedStep) : mode_(mode), fixedStep_(fixedStep) {
  start_ = last_ = std::chrono::steady_clock::now();
}

void Clock::setMode(Mode m) {
  mode_ = m;
  // Without this restart, time spent in fixed-step mode would count towards the next real-time
  // delta.
  last_ = std::chrono::steady_clock::now();
}

void Clock::setFixedStep(double seconds) {
  if (seconds > 0) fixedStep_ = seconds;
}

void Clock::advance() {
  double raw;
  if (mode_ == Mode::FixedStep) {
    raw = fixedStep_;
  } else {
    auto now = std::chrono::steady_clock::now();
    raw = std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }
  // The first frame has no elapsed time, as in every engine loop: time starts at 0.
  if (frame_ == 0) raw = 0;
  // With the default cap and a time scale of 0.5, a 2 s stall adds 1/3 s unscaled and 1/6 s
  // scaled.
  raw = std::min(raw, maxDelta_);
  ++frame_;
  unscaledDelta_ = raw;
  delta_ = raw * timeScale_;
  unscaledTime_ += unscaledDelta_;
  time_ += delta_;
}

double Clock::realtimeSinceStartup() const {
  if (mode_ == Mode::FixedStep) return unscaledTime_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine
