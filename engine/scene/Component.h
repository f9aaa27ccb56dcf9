// The base of every behaviour attached to a scene object. The world calls the hooks in a fixed
// order (see World): awake when the object first becomes active, onEnable/onDisable as it turns on
// and off, start before the first update, update and lateUpdate each frame, onDestroy at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"

namespace engine {

class Object;
class Transform;
class World;
struct TypeInfo;

class Component : public Entity {
 public:
  Component() = default;
  // A copy (made by instantiate) takes the fields, never the lifecycle state or the routines.
  Component(const Component& other) : Entity(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  Object& object() const { return *object_; }
  Transform& transform() const;
  World* world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  template <typename T>
  T* getComponent() const;

  // Starts a routine under a name; its first step runs before this returns.
  void startRoutine(std::string_view name, Routine routine);
  // Stops every routine of that name on this component.
  void stopRoutine(std::string_view name);
  void stopAllRoutines();
  bool isRoutineRunning(std::string_view name) const;

  const TypeInfo* typeInfo() const;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationFocus(bool /*focused*/) {}

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // onEnable called and onDisable not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  std::uint32_t updateSlot_ = UINT32_MAX;  // index in the world's each-frame list
  mutable const TypeInfo* typeInfo_ = nullptr;
};

}  // namespace engine
