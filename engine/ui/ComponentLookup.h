// Finding UI components by their registered types: pointer steps through the reflection
// registry instead of dynamic_cast, which compares type names as strings and dominated the
// per-frame layout and hit-test passes. Private to engine/ui.
// Hazard: a type registered with the wrong base (a layout group subclass registered as a plain
// Component) is not found as its base; unregistered types fall back to dynamic_cast.
#pragma once

#include <typeindex>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/World.h"

namespace engine::lookup {

template <typename T>
const TypeInfo* registered() {
  static const TypeInfo* cached = nullptr;
  if (!cached) cached = TypeRegistry::global().find(std::type_index(typeid(T)));
  return cached;
}

template <typename T>
T* as(Component* c) {
  const TypeInfo* want = registered<T>();
  const TypeInfo* have = c->typeInfo();
  if (want && have) return have->isA(*want) ? static_cast<T*>(c) : nullptr;
  return dynamic_cast<T*>(c);
}

template <typename T>
T* first(const Object& o) {
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (T* t = as<T>(o.component(i))) return t;
  return nullptr;
}

// Enabled components of type T on active objects under `o`, parents first.
template <typename T>
void collect(const Object& o, std::vector<T*>& out) {
  if (!o.activeInHierarchy()) return;
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (T* t = as<T>(o.component(i)); t && t->enabled()) out.push_back(t);
  for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}

// Over the active scene, then the persistent one.
template <typename T>
std::vector<T*> collect(World& world) {
  std::vector<T*> out;
  for (Scene* s : {&world.activeScene(), &world.persistentScene()})
    for (std::size_t i = 0; i < s->rootCount(); ++i) collect(*s->root(i), out);
  return out;
}

}  // namespace engine::lookup
