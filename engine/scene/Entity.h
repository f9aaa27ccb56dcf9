// Identity for everything a weak reference can point at (scene objects and components). Each
// entity holds a slot in a process-wide table; the slot's generation changes when the entity
// goes away, so a stale reference reads as null instead of pointing at freed memory.
#pragma once

#include <cstdint>

namespace engine {

struct EntityId {
  std::uint32_t index = 0;  // 0 = none
  std::uint32_t generation = 0;
  friend constexpr bool operator==(EntityId, EntityId) = default;
  explicit constexpr operator bool() const { return index != 0; }
};

class Entity {
 public:
  Entity();
  virtual ~Entity();
  // Identity is never copied: a copy (a clone made by instantiate) gets a slot of its own.
  Entity(const Entity&) : Entity() {}
  Entity& operator=(const Entity&) { return *this; }

  EntityId entityId() const { return id_; }

  // Main thread only. Returns null for a stale or empty id.
  static Entity* lookup(EntityId id);

 private:
  EntityId id_;
};

}  // namespace engine
