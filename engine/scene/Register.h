// Registering a component type: its document name, its base (so searches and field lookups
// follow inheritance), how to create and copy it, and its reflected fields and methods.
//
//   engine::registerComponent<Spinner>("Spinner");                 // base: Component
//   engine::registerComponent<ColorSync, SoundSyncer>("ColorSync");  // base registered first
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

template <typename T, typename Base = Component>
TypeInfo& registerComponent(std::string name) {
  static_assert(std::is_base_of_v<Component, T>);
  static_assert(std::is_base_of_v<Base, T>);
  auto& reg = TypeRegistry::global();
  if (const TypeInfo* existing = reg.find(std::type_index(typeid(T))))
    return const_cast<TypeInfo&>(*existing);
  TypeInfo& info = reg.add(std::type_index(typeid(T)), std::move(name));
  if constexpr (!std::is_same_v<Base, Component>) {
    info.base = reg.find(std::type_index(typeid(Base)));
    if (!info.base)
      throw std::logic_error("register " + info.name + ": its base is not registered");
  }
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
  if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
    info.clone = [](const Component& c) {
      return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
    };
  info.hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
  info.hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
  if constexpr (Reflected<T>) {
    TypeBuilder<T> b(info);
    T::reflect(b);
  }
  return info;
}

}  // namespace engine
