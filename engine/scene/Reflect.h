// Reflection: each component or record type registers its fields and callable methods once, in
// a static `reflect(TypeBuilder<T>&)` beside the class. Documents set fields through it, host
// messages, UI and animation events call methods through it, and instantiate uses it to remap
// references inside a copy.
#pragma once

#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Text.h"
#include "engine/scene/Ref.h"

namespace engine {

class Component;
class Asset;
struct TypeInfo;

// Thrown while reading a field from a document; the loader adds where it happened.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a document read needs beyond the JSON value: references to resolve once every object of
// the document exists, and assets by path.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // `bind` returns false when the target has the wrong type.
  virtual void deferRef(const nlohmann::json& id, std::type_index expectedType,
                        std::function<bool(Entity*)> bind) = 0;
  virtual std::shared_ptr<Asset> asset(const std::string& path, std::string_view type) = 0;
};

// Maps an entity of the original to its copy; null when it lies outside the copy.
using RemapFn = std::function<Entity*(Entity*)>;

// Enumerations list their names once: specialise EnumNames<E> with
// `static constexpr std::pair<E, std::string_view> values[] = {...};`.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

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

template <typename T>
class TypeBuilder;

template <typename T>
concept Reflected = requires(TypeBuilder<T>& b) { T::reflect(b); };

template <typename T>
concept AssetType = std::derived_from<T, Asset> && requires { T::kAssetType; };

enum class FieldKind { Bool, Int, Float, String, Other };

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Other;
  std::function<void(void* object, const nlohmann::json&, ReadContext&)> read;
  std::function<nlohmann::json(const void* object)> write;
  std::function<void(void* object, const RemapFn&)> remap;  // empty when it holds no reference
  std::function<void*(void* object)> address;
};

enum class ArgKind { None, String, Int, Float, Bool };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  // Throws std::invalid_argument when `arg` does not parse as the method's argument type.
  std::function<void(void* object, std::string_view arg)> invoke;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;    // own fields; see findField for inherited ones
  std::vector<MethodInfo> methods;  // own methods
  std::function<std::unique_ptr<Component>()> create;                    // components only
  std::function<std::unique_ptr<Component>(const Component&)> clone;   // components only
  bool hasUpdate = false;
  bool hasLateUpdate = false;

  const FieldInfo* findField(std::string_view n) const;
  const MethodInfo* findMethod(std::string_view n) const;
  bool isA(const TypeInfo& other) const;
  bool hasRefs() const;
};

// ---- Field traits: how each supported field type is read from documents and remapped. ----

template <typename T, typename = void>
struct FieldTraits;

[[noreturn]] void throwFieldError(std::string message);
std::string jsonTypeName(const nlohmann::json& j);

template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static void read(bool& v, const nlohmann::json& j, ReadContext&) {
    if (!j.is_boolean()) throwFieldError("expected true or false, got " + jsonTypeName(j));
    v = j.get<bool>();
  }
  static nlohmann::json write(const bool& v) { return v; }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static void read(T& v, const nlohmann::json& j, ReadContext&) {
    if (j.is_number_integer()) {
      auto x = j.get<long long>();
      if (x < static_cast<long long>(std::numeric_limits<T>::min()) ||
          (x > 0 && static_cast<unsigned long long>(x) > std::numeric_limits<T>::max()))
        throwFieldError("integer out of range");
      v = static_cast<T>(x);
    } else if (j.is_number_unsigned()) {
      auto x = j.get<unsigned long long>();
      if (x > std::numeric_limits<T>::max()) throwFieldError("integer out of range");
      v = static_cast<T>(x);
    } else {
      throwFieldError("expected an integer, got " + jsonTypeName(j));
    }
  }
  static nlohmann::json write(const T& v) { return v; }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr FieldKind kind = FieldKind::Float;
  static void read(T& v, const nlohmann::json& j, ReadContext&) {
    if (!j.is_number()) throwFieldError("expected a number, got " + jsonTypeName(j));
    v = j.get<T>();
  }
  static nlohmann::json write(const T& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static void read(std::string& v, const nlohmann::json& j, ReadContext&) {
    if (!j.is_string()) throwFieldError("expected a string, got " + jsonTypeName(j));
    v = j.get<std::string>();
  }
  static nlohmann::json write(const std::string& v) { return v; }
};

template <NamedEnum E>
struct FieldTraits<E> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(E& v, const nlohmann::json& j, ReadContext&) {
    std::string valid;
    for (auto& [value, name] : EnumNames<E>::values) {
      if (!valid.empty()) valid += ", ";
      valid += name;
    }
    if (!j.is_string()) throwFieldError("expected one of " + valid);
    auto e = enumFromName<E>(j.get<std::string>());
    if (!e) throwFieldError("'" + j.get<std::string>() + "' is not one of " + valid);
    v = *e;
  }
  static nlohmann::json write(const E& v) { return std::string(enumName(v)); }
};

// Fixed-size float tuples: Vec2/3/4, Color, Quat. Colours may also be "#RRGGBB[AA]"; rotations
// may be {"euler": [x, y, z]} in degrees.
void readFloats(float* out, std::size_t n, const nlohmann::json& j);
void readColor(Color& c, const nlohmann::json& j);
void readQuat(Quat& q, const nlohmann::json& j);

template <typename V>
concept FloatTuple = std::same_as<V, Vec2> || std::same_as<V, Vec3> || std::same_as<V, Vec4>;

template <FloatTuple V>
struct FieldTraits<V> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(V& v, const nlohmann::json& j, ReadContext&) {
    readFloats(&v.x, sizeof(V) / sizeof(float), j);
  }
  static nlohmann::json write(const V& v) {
    const float* f = &v.x;
    return nlohmann::json(std::vector<float>(f, f + sizeof(V) / sizeof(float)));
  }
};

template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(Color& v, const nlohmann::json& j, ReadContext&) { readColor(v, j); }
  static nlohmann::json write(const Color& c) { return {c.r, c.g, c.b, c.a}; }
};

template <>
struct FieldTraits<Quat> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(Quat& v, const nlohmann::json& j, ReadContext&) { readQuat(v, j); }
  static nlohmann::json write(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
};

template <typename T>
concept HasRemap = requires(T& v, const RemapFn& f) { FieldTraits<T>::remap(v, f); };

template <typename T>
struct FieldTraits<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(std::vector<T>& v, const nlohmann::json& j, ReadContext& ctx);
  static nlohmann::json write(const std::vector<T>& v) {
    auto out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(FieldTraits<T>::write(e));
    return out;
  }
  static void remap(std::vector<T>& v, const RemapFn& f)
    requires HasRemap<T>
  {
    for (auto& e : v) FieldTraits<T>::remap(e, f);
  }
};

template <typename T, std::size_t N>
struct FieldTraits<std::array<T, N>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(std::array<T, N>& v, const nlohmann::json& j, ReadContext& ctx);
  static nlohmann::json write(const std::array<T, N>& v) {
    auto out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(FieldTraits<T>::write(e));
    return out;
  }
  static void remap(std::array<T, N>& v, const RemapFn& f)
    requires HasRemap<T>
  {
    for (auto& e : v) FieldTraits<T>::remap(e, f);
  }
};

template <typename T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(Ref<T>& v, const nlohmann::json& j, ReadContext& ctx) {
    v.reset();
    if (j.is_null()) return;
    if (!j.is_object() || !j.contains("ref"))
      throwFieldError("expected a reference {\"ref\": id} or null, got " + jsonTypeName(j));
    Ref<T>* slot = &v;
    ctx.deferRef(j["ref"], std::type_index(typeid(T)), [slot](Entity* e) {
      auto* t = dynamic_cast<T*>(e);
      if (!t) return false;
      *slot = Ref<T>(t);
      return true;
    });
  }
  static nlohmann::json write(const Ref<T>& v) {
    if (!v) return nullptr;
    return {{"ref", v.id().index}};
  }
  static void remap(Ref<T>& v, const RemapFn& f) {
    if (Entity* mapped = f(v.get())) v = Ref<T>(dynamic_cast<T*>(mapped));
  }
};

template <AssetType T>
struct FieldTraits<std::shared_ptr<T>> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(std::shared_ptr<T>& v, const nlohmann::json& j, ReadContext& ctx) {
    v.reset();
    if (j.is_null()) return;
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
      throwFieldError("expected an asset {\"asset\": \"path\"} or null, got " + jsonTypeName(j));
    auto a = ctx.asset(j["asset"].get<std::string>(), T::kAssetType);
    v = std::dynamic_pointer_cast<T>(a);
    if (a && !v) throwFieldError("asset is not a " + std::string(T::kAssetType));
  }
  static nlohmann::json write(const std::shared_ptr<T>& v);
};

// Plain nested records (structs with their own reflect) are read field by field.
const TypeInfo& recordTypeInfo(std::type_index type, const std::function<void(TypeInfo&)>& build);

template <Reflected T>
  requires(!std::derived_from<T, Component>)
const TypeInfo& recordInfo();

void readRecordFields(const TypeInfo& info, void* object, const nlohmann::json& j,
                      ReadContext& ctx);
nlohmann::json writeRecordFields(const TypeInfo& info, const void* object);
void remapRecordFields(const TypeInfo& info, void* object, const RemapFn& f);

template <Reflected T>
  requires(!std::derived_from<T, Component>)
struct FieldTraits<T> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void read(T& v, const nlohmann::json& j, ReadContext& ctx) {
    readRecordFields(recordInfo<T>(), &v, j, ctx);
  }
  static nlohmann::json write(const T& v) { return writeRecordFields(recordInfo<T>(), &v); }
  static void remap(T& v, const RemapFn& f) { remapRecordFields(recordInfo<T>(), &v, f); }
};

// ---- Registry ----

class TypeRegistry {
 public:
  static TypeRegistry& global();

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  TypeInfo& add(std::type_index type, std::string name);
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <typename F>
  TypeBuilder& field(std::string name, F T::*member) {
    using Tr = FieldTraits<F>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Tr::kind;
    f.read = [member](void* o, const nlohmann::json& j, ReadContext& ctx) {
      Tr::read(static_cast<T*>(o)->*member, j, ctx);
    };
    f.write = [member](const void* o) { return Tr::write(static_cast<const T*>(o)->*member); };
    if constexpr (HasRemap<F>)
      f.remap = [member](void* o, const RemapFn& fn) { Tr::remap(static_cast<T*>(o)->*member, fn); };
    f.address = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)()) {
    return addMethod(std::move(name), ArgKind::None, [fn](void* o, std::string_view) {
      (static_cast<T*>(o)->*fn)();
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(std::string)) {
    return addMethod(std::move(name), ArgKind::String, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(std::string(a));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(const std::string&)) {
    return addMethod(std::move(name), ArgKind::String, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(std::string(a));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(int)) {
    return addMethod(std::move(name), ArgKind::Int, [fn](void* o, std::string_view a) {
      auto v = parseInt(a);
      if (!v) throw std::invalid_argument("'" + std::string(a) + "' is not an integer");
      (static_cast<T*>(o)->*fn)(static_cast<int>(*v));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(float)) {
    return addMethod(std::move(name), ArgKind::Float, [fn](void* o, std::string_view a) {
      auto v = parseDouble(a);
      if (!v) throw std::invalid_argument("'" + std::string(a) + "' is not a number");
      (static_cast<T*>(o)->*fn)(static_cast<float>(*v));
    });
  }
  template <typename C>
  TypeBuilder& method(std::string name, void (C::*fn)(bool)) {
    return addMethod(std::move(name), ArgKind::Bool, [fn](void* o, std::string_view a) {
      (static_cast<T*>(o)->*fn)(a == "true" || a == "1" || a == "True");
    });
  }

 private:
  TypeBuilder& addMethod(std::string name, ArgKind kind,
                         std::function<void(void*, std::string_view)> invoke) {
    info_.methods.push_back({std::move(name), kind, std::move(invoke)});
    return *this;
  }
  TypeInfo& info_;
};

// ---- Template definitions that need the registry ----

template <Reflected T>
  requires(!std::derived_from<T, Component>)
const TypeInfo& recordInfo() {
  return recordTypeInfo(std::type_index(typeid(T)), [](TypeInfo& info) {
    TypeBuilder<T> b(info);
    T::reflect(b);
  });
}


void checkListSize(const nlohmann::json& j);
[[noreturn]] void rethrowElementError(std::size_t index, const std::exception& e);

template <typename T>
void FieldTraits<std::vector<T>>::read(std::vector<T>& v, const nlohmann::json& j,
                                       ReadContext& ctx) {
  checkListSize(j);
  v.clear();
  v.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    try {
      FieldTraits<T>::read(v[i], j[i], ctx);
    } catch (const FieldError& e) {
      rethrowElementError(i, e);
    }
  }
}

template <typename T, std::size_t N>
void FieldTraits<std::array<T, N>>::read(std::array<T, N>& v, const nlohmann::json& j,
                                         ReadContext& ctx) {
  if (!j.is_array() || j.size() != N)
    throwFieldError("expected a list of " + std::to_string(N) + " values");
  for (std::size_t i = 0; i < N; ++i) {
    try {
      FieldTraits<T>::read(v[i], j[i], ctx);
    } catch (const FieldError& e) {
      rethrowElementError(i, e);
    }
  }
}

std::string assetPathOf(const Asset& a);

template <AssetType T>
nlohmann::json FieldTraits<std::shared_ptr<T>>::write(const std::shared_ptr<T>& v) {
  if (!v) return nullptr;
  return {{"asset", assetPathOf(*v)}};
}

}  // namespace engine
