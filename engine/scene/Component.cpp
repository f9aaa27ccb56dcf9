/*
 * Passes enable changes and routine calls on to the owning object's world; with no object or
 * world, queries answer null or false and requests reach no world.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/World.h"

namespace engine {

Component::~Component() = default;

// Needs an attached component: unlike world(), this dereferences object_ without a check.
Transform& Component::transform() const { return object_->transform(); }

World* Component::world() const { return object_ ? object_->world() : nullptr; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World* w = world();
  // The flag is already stored, so on a detached component or inactive object only the world call
  // is skipped.
  if (!w || !object_->activeInHierarchy()) return;
  if (on)
    w->enableComponent(*this);
  else
    w->disableComponent(*this);
}

void Component::startRoutine(std::string_view name, Routine routine) {
  World* w = world();
  // Like the engines it imitates, a routine cannot start on an inactive object.
  if (!w || !object_->activeInHierarchy()) {
    log::warning(cat("Routine '", name, "' not started: object '",
                     object_ ? object_->name() : std::string("?"), "' is inactive"));
    return;
  }
  w->routines().start(*this, name, std::move(routine));
}

void Component::stopRoutine(std::string_view name) {
  if (World* w = world()) w->routines().stop(*this, name);
}

void Component::stopAllRoutines() {
  if (World* w = world()) w->routines().stopAll(*this);
}

bool Component::isRoutineRunning(std::string_view name) const {
  World* w = world();
  return w && w->routines().isRunning(*this, name);
}

const TypeInfo* Component::typeInfo() const {
  // A failed lookup leaves the cache null, so the next call searches again.
  if (!typeInfo_) typeInfo_ = TypeRegistry::global().find(std::type_index(typeid(*this)));
  return typeInfo_;
}

}  // namespace engine
