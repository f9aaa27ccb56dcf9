// Touches as the frame sees them: fed from any thread (the window's mouse, a script, the
// embedding API), handed over in the input stage, so every component reads the same touches for
// the whole frame.
#pragma once

#include <mutex>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 deltaPosition;  // since the touch's previous event
};

class TouchInput {
 public:
  explicit TouchInput(World& world);
  ~TouchInput();
  static TouchInput* current();

  // Thread-safe; takes effect at the next frame's input stage.
  void feed(int id, TouchPhase phase, Vec2 position);
  // The touches of this frame (main thread).
  const std::vector<Touch>& touches() const { return frame_; }

 private:
  void beginFrame();
  World& world_;
  int hook_ = 0;
  std::mutex mutex_;
  std::vector<Touch> queued_;
  std::vector<Touch> frame_;
  std::vector<Touch> last_;  // last known position per live touch, for deltas
};

}  // namespace engine
