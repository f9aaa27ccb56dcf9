/*
 * Computes recording time as now less the start and the paused total; setPaused keeps that total
 * in both frames and steady-clock time, and time() uses the one its mode needs.
 */
#include "engine/media/RecordingClock.h"

#include "engine/scene/World.h"

namespace engine {

RecordingClock::RecordingClock(World& world, Mode mode)
    : world_(world),
      mode_(mode),
      startFrame_(world.frameCount() + (world.inFrame() ? 0 : 1)),
      start_(Steady::now()) {}

double RecordingClock::time() const {
  if (mode_ == Mode::FixedStep) {
    std::uint64_t now = paused_ ? pausedAtFrame_ : world_.frameCount();
    // Started at frame 10 with 5 paused, frame 30 gives 15. The comparison keeps the unsigned
    // subtraction from wrapping before the first frame.
    std::uint64_t elapsed =
        now > startFrame_ + pausedFrames_ ? now - startFrame_ - pausedFrames_ : 0;
    return static_cast<double>(elapsed) * world_.clock().fixedStep();
  }
  auto now = paused_ ? pausedAt_ : Steady::now();
  return std::chrono::duration<double>(now - start_ - pausedTime_).count();
}

void RecordingClock::setPaused(bool paused) {
  // A repeated pause must not move the moment the pause began.
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    pausedAtFrame_ = world_.frameCount();
    pausedAt_ = Steady::now();
  } else {
    // Frames before the start do not count as paused ones.
    std::uint64_t from = pausedAtFrame_ > startFrame_ ? pausedAtFrame_ : startFrame_;
    std::uint64_t now = world_.frameCount();
    if (now > from) pausedFrames_ += now - from;
    pausedTime_ += Steady::now() - pausedAt_;
  }
}

}  // namespace engine
