// How each reflected field type is stored, so documents, editors and copies reach a field's
// value without knowing its C++ type. FieldTraits<T> describes T once; a type with a document
// form of its own specialises it (shape Custom). Included by TypeBuilder.h and the JSON mapping
// (engine/doc/FieldJson.h); a class's header needs only ReflectFwd.h.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Value.h"

namespace engine {

class Component;
class Asset;
class ReadContext;
struct TypeInfo;

template <typename T>
concept Reflected = requires(TypeBuilder<T>& b) {
  T::reflect(b);
};

template <typename T>
concept AssetType = std::derived_from<T, Asset> && requires {
  T::kAssetType;
};

// How a field's value is stored, so documents, editors and copies can reach it without knowing
// its C++ type. `at` is always the address of a value of the described type.
enum class FieldShape : std::uint8_t {
  Bool,
  Int,
  Float,
  Double,
  String,
  Enum,
  Floats,  // Vec2, Vec3, Vec4: `count` floats
  Color,   // four floats; documents may also write "#RRGGBB[AA]" or three floats
  Quat,    // four floats; documents may also write {"euler": [x, y, z]} in degrees
  List,    // std::vector of `element`
  Array,   // std::array of `count` `element`s
  Ref,     // a weak reference to a `target`
  Asset,   // a shared asset of `assetType`
  Record,  // a plain struct with its own reflect
  View,    // a type that stores its value as one inner `element` (item(at, 0))
  Custom,  // a document form of the type's own (readJson / writeJson)
};

struct EnumEntry {
  long long value;
  std::string_view name;
};

struct FieldType {
  FieldShape shape = FieldShape::Custom;
  FieldKind kind = FieldKind::Other;
  long long intMin = 0;                // Int
  unsigned long long intMax = 0;       // Int
  std::size_t count = 0;               // Floats, Array
  std::vector<EnumEntry> enumValues;   // Enum
  const FieldType* element = nullptr;  // List, Array, View

  // Bool, Int, Float, Double, String, Enum, Floats, Color, Quat: the value, and a store of a
  // Value of the matching alternative that FieldInfo::set has already checked.
  Value (*get)(const void* at) = nullptr;
  void (*set)(void* at, const Value& v) = nullptr;
  float* (*floats)(void* at) = nullptr;  // Floats, Color, Quat
  // List: size, and clearing to n default elements.
  std::size_t (*size)(const void* at) = nullptr;
  void (*assignDefault)(void* at, std::size_t n) = nullptr;
  void* (*item)(void* at, std::size_t i) = nullptr;  // List, Array, View
  // Ref: what it points at now, and pointing it at e (false, and unchanged, when e has the
  // wrong type; null clears it).
  std::type_index target = std::type_index(typeid(void));
  Entity* (*getRef)(const void* at) = nullptr;
  bool (*setRef)(void* at, Entity* e) = nullptr;
  // Asset: the held asset, and holding a (false, and left null, when a has the wrong type).
  std::string_view assetType;
  const Asset* (*getAsset)(const void* at) = nullptr;
  bool (*setAsset)(void* at, std::shared_ptr<Asset> a) = nullptr;
  const TypeInfo& (*record)() = nullptr;  // Record
  // Custom. readJson throws FieldError naming what is wrong.
  void (*readJson)(void* at, const nlohmann::json& j, ReadContext& ctx) = nullptr;
  nlohmann::json (*writeJson)(const void* at) = nullptr;
  void (*remap)(void* at, const RemapFn& f) = nullptr;  // Custom types that hold references

  bool holdsRefs() const;
};

// ---- Field traits: how each supported field type is stored. A type with a document form of its
// own specialises FieldTraits with `static void describe(FieldType&)`, shape Custom. ----

template <typename T>
const FieldType& fieldTypeOf() {
  static const FieldType type = [] {
    FieldType t;
    FieldTraits<T>::describe(t);
    return t;
  }();
  return type;
}

template <typename T>
void describeScalar(FieldType& t, FieldShape shape, FieldKind kind) {
  t.shape = shape;
  t.kind = kind;
  t.get = [](const void* at) { return Value(*static_cast<const T*>(at)); };
}

template <>
struct FieldTraits<bool> {
  static void describe(FieldType& t) {
    describeScalar<bool>(t, FieldShape::Bool, FieldKind::Bool);
    t.set = [](void* at, const Value& v) { *static_cast<bool*>(at) = *v.as<bool>(); };
  }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static_assert(sizeof(T) < sizeof(long long) || std::is_signed_v<T>,
                "64-bit unsigned fields do not fit a Value");
  static void describe(FieldType& t) {
    t.shape = FieldShape::Int;
    t.kind = FieldKind::Int;
    t.intMin = static_cast<long long>(std::numeric_limits<T>::min());
    t.intMax = static_cast<unsigned long long>(std::numeric_limits<T>::max());
    t.get = [](const void* at) {
      return Value(static_cast<long long>(*static_cast<const T*>(at)));
    };
    t.set = [](void* at, const Value& v) {
      *static_cast<T*>(at) = static_cast<T>(*v.as<long long>());
    };
  }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void describe(FieldType& t) {
    t.shape = std::is_same_v<T, float> ? FieldShape::Float : FieldShape::Double;
    t.kind = FieldKind::Float;
    t.get = [](const void* at) { return Value(static_cast<double>(*static_cast<const T*>(at))); };
    t.set = [](void* at, const Value& v) { *static_cast<T*>(at) = static_cast<T>(*v.number()); };
  }
};

template <>
struct FieldTraits<std::string> {
  static void describe(FieldType& t) {
    describeScalar<std::string>(t, FieldShape::String, FieldKind::String);
    t.set = [](void* at, const Value& v) { *static_cast<std::string*>(at) = *v.as<std::string>(); };
  }
};

template <NamedEnum E>
struct FieldTraits<E> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::Enum;
    for (auto& [value, name] : EnumNames<E>::values)
      t.enumValues.push_back({static_cast<long long>(value), name});
    t.get = [](const void* at) { return Value(std::string(enumName(*static_cast<const E*>(at)))); };
    t.set = [](void* at, const Value& v) {
      *static_cast<E*>(at) = *enumFromName<E>(*v.as<std::string>());
    };
  }
};

template <typename V>
concept FloatTuple = std::same_as<V, Vec2> || std::same_as<V, Vec3> || std::same_as<V, Vec4> ||
    std::same_as<V, Color> || std::same_as<V, Quat>;

template <FloatTuple V>
struct FieldTraits<V> {
  static float* first(V& v) {
    if constexpr (std::is_same_v<V, Color>)
      return &v.r;
    else
      return &v.x;
  }
  static void describe(FieldType& t) {
    t.shape = std::is_same_v<V, Color>  ? FieldShape::Color
              : std::is_same_v<V, Quat> ? FieldShape::Quat
                                        : FieldShape::Floats;
    t.count = sizeof(V) / sizeof(float);
    t.floats = [](void* at) { return first(*static_cast<V*>(at)); };
    t.get = [](const void* at) {
      const float* f = first(*const_cast<V*>(static_cast<const V*>(at)));
      return Value(Value::Floats(f, f + sizeof(V) / sizeof(float)));
    };
    t.set = [](void* at, const Value& v) {
      const auto& f = *v.as<Value::Floats>();
      std::copy(f.begin(), f.end(), first(*static_cast<V*>(at)));
    };
  }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::List;
    t.element = &fieldTypeOf<T>();
    t.size = [](const void* at) { return static_cast<const std::vector<T>*>(at)->size(); };
    t.assignDefault = [](void* at, std::size_t n) {
      auto& v = *static_cast<std::vector<T>*>(at);
      v.clear();
      v.resize(n);
    };
    t.item = [](void* at, std::size_t i) -> void* {
      return &(*static_cast<std::vector<T>*>(at))[i];
    };
  }
};

template <typename T, std::size_t N>
struct FieldTraits<std::array<T, N>> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::Array;
    t.count = N;
    t.element = &fieldTypeOf<T>();
    t.item = [](void* at, std::size_t i) -> void* {
      return &(*static_cast<std::array<T, N>*>(at))[i];
    };
  }
};

template <typename T>
struct FieldTraits<Ref<T>> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::Ref;
    t.target = std::type_index(typeid(T));
    t.getRef = [](const void* at) -> Entity* { return static_cast<const Ref<T>*>(at)->get(); };
    t.setRef = [](void* at, Entity* e) {
      auto& v = *static_cast<Ref<T>*>(at);
      if (!e) {
        v.reset();
        return true;
      }
      auto* typed = dynamic_cast<T*>(e);
      if (!typed) return false;
      v = Ref<T>(typed);
      return true;
    };
  }
};

template <AssetType T>
struct FieldTraits<std::shared_ptr<T>> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::Asset;
    t.assetType = T::kAssetType;
    t.getAsset = [](const void* at) -> const Asset* {
      return static_cast<const std::shared_ptr<T>*>(at)->get();
    };
    t.setAsset = [](void* at, std::shared_ptr<Asset> a) {
      auto& v = *static_cast<std::shared_ptr<T>*>(at);
      v = std::dynamic_pointer_cast<T>(a);
      return !a || v != nullptr;
    };
  }
};

// Plain nested records (structs with their own reflect) are described field by field.
const TypeInfo& recordTypeInfo(std::type_index type, const std::function<void(TypeInfo&)>& build);

template <Reflected T>
requires(!std::derived_from<T, Component>) const TypeInfo& recordInfo();

template <Reflected T>
requires(!std::derived_from<T, Component>) struct FieldTraits<T> {
  static void describe(FieldType& t) {
    t.shape = FieldShape::Record;
    t.record = [](void) -> const TypeInfo& { return recordInfo<T>(); };
  }
};

// Walks every reference the value at `at` holds (through lists, records and views).
void remapValue(const FieldType& type, void* at, const RemapFn& f);

}  // namespace engine
