/*
 * Collects events from feed() under a mutex and turns them into the frame's touch list in the
 * input stage. last_ carries the touches still down from frame to frame, which lets a silent touch
 * be reported as stationary and a moving one get its delta.
 */
#include "engine/input/TouchInput.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace engine {

namespace {
TouchInput* gCurrent = nullptr;
}

TouchInput::TouchInput(World& world) : world_(world) {
  hook_ = world_.addStageHook(Stage::Input, [this] { beginFrame(); });
  gCurrent = this;
}

TouchInput::~TouchInput() {
  world_.removeStageHook(hook_);
  if (gCurrent == this) gCurrent = nullptr;
}

TouchInput* TouchInput::current() { return gCurrent; }

void TouchInput::feed(int id, TouchPhase phase, Vec2 position) {
  std::lock_guard lock(mutex_);
  queued_.push_back({id, phase, position, {}});
}

void TouchInput::beginFrame() {
  std::vector<Touch> events;
  {
    std::lock_guard lock(mutex_);
    events.swap(queued_);
  }
  frame_.clear();
  // Touches still down and not reported this frame are stationary.
  for (auto& t : last_) {
    bool reported =
        std::any_of(events.begin(), events.end(), [&](const Touch& e) { return e.id == t.id; });
    if (!reported) frame_.push_back({t.id, TouchPhase::Stationary, t.position, {}});
  }
  for (auto e : events) {
    auto it =
        std::find_if(last_.begin(), last_.end(), [&](const Touch& t) { return t.id == e.id; });
    // Measured from the touch's previous event, even one in this same batch: from x = 10, moves to
    // 14 and 20 give 4 and 6.
    e.deltaPosition =
        it == last_.end() || e.phase == TouchPhase::Began ? Vec2{} : e.position - it->position;
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
      if (it != last_.end()) last_.erase(it);
    } else if (it == last_.end()) {
      last_.push_back(e);
    } else {
      *it = e;
    }
    frame_.push_back(e);
  }
}

}  // namespace engine
