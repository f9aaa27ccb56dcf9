#include "engine/gestures/GestureSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
GestureSystem* gCurrent = nullptr;
}

GestureSystem::GestureSystem(World& world) : world_(world) {
  touches_ = TouchInput::current();
  installHook();
  gCurrent = this;
}

GestureSystem::~GestureSystem() {
  for (int id : hooks_) world_.removeStageHook(id);
  if (gCurrent == this) gCurrent = nullptr;
}

GestureSystem* GestureSystem::current() { return gCurrent; }

void GestureSystem::setDotsPerInch(float dpi) {
  if (std::isfinite(dpi) && dpi > 0) dotsPerInch_ = dpi;
}

void GestureSystem::add(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer ||
      std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
    return;
  // It may have been removed in the middle of its own update and kept following touches then:
  // it starts afresh, with the touches that go down from now on.
  recognizer->reset();
  recognizers_.push_back(std::move(recognizer));
}

void GestureSystem::remove(const GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [&](const auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->reset();
  recognizers_.erase(it);
}

void GestureSystem::installHook() {
  int generation = ++generation_;
  hooks_.push_back(world_.addStageHook(Stage::Input, [this, generation] {
    if (generation == generation_) inputStage();
  }));
}

void GestureSystem::inputStage() {
  // Hooks run in the order added: a TouchInput made after us would hand over its touches after
  // our hook ran. Our hook is then added again behind it and the old one goes inert (removing a
  // hook while its stage runs would skip the next one).
  if (TouchInput* now = TouchInput::current(); now != touches_) {
    // The old input's touches will never report their end.
    if (touches_)
      for (const auto& r : recognizers_) r->reset();
    touches_ = now;
    installHook();
    return;
  }
  if (!touches_) return;
  // Copies: listeners may add or remove recognisers, and a removed one must stay alive until
  // its own update returns.
  auto list = recognizers_;
  const std::vector<Touch> frame = touches_->touches();
  for (const auto& r : list) {
    if (std::find(recognizers_.begin(), recognizers_.end(), r) == recognizers_.end()) continue;
    guarded("Gesture recognizer failed: ", [&] { r->update(frame, dotsPerInch_); });
  }
}

}  // namespace engine
