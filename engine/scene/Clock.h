// Frame time. Headless runs and exports use the fixed step (1/30 s unless set), so a run with the
// same inputs repeats exactly; a live window uses the real-time clock. Scaled time follows the
// time scale (0 freezes animations, scaled waits and anything timed by frame time); unscaled and
// real time do not.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
 public:
  enum class Mode { FixedStep, RealTime };

  explicit Clock(Mode mode = Mode::FixedStep, double fixedStep = 1.0 / 30.0);

  // Starts a new frame: advances every time value. Called once per frame by the world.
  void advance();

  Mode mode() const { return mode_; }
  void setMode(Mode m);
  double fixedStep() const { return fixedStep_; }
  void setFixedStep(double seconds);

  double timeScale() const { return timeScale_; }
  void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  // A real frame longer than this counts as this long (a stall must not jump animations).
  double maximumDeltaTime() const { return maxDelta_; }
  void setMaximumDeltaTime(double s) { maxDelta_ = s; }

  double deltaTime() const { return delta_; }  // scaled, seconds
  double unscaledDeltaTime() const { return unscaledDelta_; }
  double time() const { return time_; }  // scaled time since start
  double unscaledTime() const { return unscaledTime_; }
  // Real seconds since start: wall clock in real-time mode, the sum of steps when fixed.
  double realtimeSinceStartup() const;
  std::uint64_t frameCount() const { return frame_; }

 private:
  Mode mode_;
  double fixedStep_;
  double timeScale_ = 1.0;
  double maxDelta_ = 1.0 / 3.0;
  double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0;
  std::uint64_t frame_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace engine
