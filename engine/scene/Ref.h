// Weak references between scene objects and components. A Ref reads as null once its target is
// destroyed; it never keeps the target alive and is never dereferenced after destruction.
#pragma once

#include "engine/scene/Entity.h"

namespace engine {

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Entity*>(target)->entityId() : EntityId{}) {}

  T* get() const { return static_cast<T*>(Entity::lookup(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  EntityId id() const { return id_; }
  void reset() { id_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  EntityId id_;
};

}  // namespace engine
