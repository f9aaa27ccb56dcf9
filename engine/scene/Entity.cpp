/*
 * Hands out ids from a table whose freed slots are reused, with a generation count to tell old ids
 * from new ones.
 */
#include "engine/scene/Entity.h"

#include <vector>

namespace engine {

namespace {
struct Slot {
  Entity* entity = nullptr;
  std::uint32_t generation = 1;
};
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is the null id
  std::vector<std::uint32_t> free;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Entity::Entity() {
  auto& t = table();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].entity = this;
  id_ = {index, t.slots[index].generation};
}

Entity::~Entity() {
  auto& t = table();
  Slot& s = t.slots[id_.index];
  s.entity = nullptr;
  // If the entity {5, 1} dies, the next one created takes slot 5 with generation 2, so lookup of
  // {5, 1} finds a mismatch and returns null.
  ++s.generation;
  t.free.push_back(id_.index);
}

Entity* Entity::lookup(EntityId id) {
  if (!id) return nullptr;
  auto& t = table();
  if (id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.entity : nullptr;
}

}  // namespace engine
