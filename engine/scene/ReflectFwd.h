// What a reflected class's header needs: the names its `static void reflect(TypeBuilder<T>&)`
// declaration and its enumerations' name tables use. The registry itself (engine/scene/Reflect.h)
// is for the .cpp files that register fields or look them up.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

class Entity;

template <typename T>
class TypeBuilder;

// Maps an entity of the original to its copy; null when it lies outside the copy.
using RemapFn = std::function<Entity*(Entity*)>;

// How a field type is described to the registry; specialised beside a type with a document form
// of its own (see Reflect.h).
template <typename T, typename = void>
struct FieldTraits;
struct FieldType;

// The argument a reflected method takes.
enum class ArgKind { None, String, Int, Float, Bool };

// Enumerations list their names once: specialise EnumNames<E> with
// `static constexpr std::pair<E, std::string_view> values[] = {...};`.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::values;
};

template <NamedEnum E>
std::string_view enumName(E v) {
  for (auto& [value, name] : EnumNames<E>::values)
    if (value == v) return name;
  return {};
}

template <NamedEnum E>
std::optional<E> enumFromName(std::string_view n) {
  for (auto& [value, name] : EnumNames<E>::values)
    if (name == n) return value;
  return std::nullopt;
}

}  // namespace engine
