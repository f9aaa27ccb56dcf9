/*
 * A hook in the world's input stage moves the queued press into the frame flag and clears the
 * queue in one atomic exchange.
 */
#include "engine/input/BackKey.h"

#include "engine/scene/World.h"

namespace engine {

namespace {
BackKey* gCurrent = nullptr;
}

BackKey::BackKey(World& world) : world_(world) {
  hook_ = world_.addStageHook(
      Stage::Input, [this] { frame_ = queued_.exchange(false, std::memory_order_acq_rel); });
  gCurrent = this;
}

BackKey::~BackKey() {
  world_.removeStageHook(hook_);
  if (gCurrent == this) gCurrent = nullptr;
}

BackKey* BackKey::current() { return gCurrent; }

}  // namespace engine
