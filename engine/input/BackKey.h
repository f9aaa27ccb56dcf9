// The platform's back key (a phone's back button; in the desktop window, Backspace while no input
// field is typing). A press may come from any thread; it is handed over in the input stage, so
// every component of the next frame sees the same press.
#pragma once

#include <atomic>

namespace engine {

class World;

class BackKey {
 public:
  explicit BackKey(World& world);
  ~BackKey();
  BackKey(const BackKey&) = delete;
  static BackKey* current();

  // Thread-safe; several presses before one frame count as one.
  void press() { queued_.store(true, std::memory_order_release); }
  // Main thread: the key was pressed since the previous frame's input stage.
  bool pressedThisFrame() const { return frame_; }

 private:
  World& world_;
  int hook_ = 0;
  std::atomic<bool> queued_{false};
  bool frame_ = false;
};

}  // namespace engine
