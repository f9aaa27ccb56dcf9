// The time base of one recording: seconds since it started, without the time it was paused.
// Headless it counts engine frames of the fixed step, so a recording is not bound to real
// time (an export runs as fast as it can encode); in a window it follows the wall clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class World;

class RecordingClock {
 public:
  enum class Mode { FixedStep, RealTime };

  // Starts at 0: in the current frame when made during one, else in the next frame. The world
  // must outlive the clock.
  RecordingClock(World& world, Mode mode);

  Mode mode() const { return mode_; }
  // Seconds of recording so far, as of the current frame; frozen while paused.
  double time() const;
  bool paused() const { return paused_; }
  void setPaused(bool paused);

 private:
  using Steady = std::chrono::steady_clock;
  World& world_;
  Mode mode_;
  bool paused_ = false;
  std::uint64_t startFrame_ = 0;
  std::uint64_t pausedFrames_ = 0;
  std::uint64_t pausedAtFrame_ = 0;
  Steady::time_point start_;
  Steady::duration pausedTime_{};
  Steady::time_point pausedAt_;
};

}  // namespace engine
