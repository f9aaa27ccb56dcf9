// Reflection: each component or record type registers its fields and callable methods once, in
// a static `reflect(TypeBuilder<T>&)` beside the class (engine/scene/TypeBuilder.h). This is the
// registry those registrations fill: editors, animation and product code get and set fields by
// name as Values, host messages, UI and animation events call methods, and instantiate remaps
// references inside a copy. The document form (JSON) of fields lives in engine/doc/FieldJson.h,
// so nothing here needs a JSON library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Value.h"

namespace engine {

class Component;
class Entity;
struct FieldType;

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Other;
  const FieldType* type = nullptr;
  std::function<void(void* object, const RemapFn&)> remap;  // empty when it holds no reference
  std::function<void*(void* object)> address;

  // The value as a Value; empty for fields that are not plain values (lists, references...).
  Value get(const void* object) const;
  // Stores v; returns why not (wrong kind of value, out of range, not a name of the enumeration,
  // not a plain field), empty when stored. Runs no change hook: TypeInfo::set does.
  std::string set(void* object, const Value& v) const;
};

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
  std::function<std::unique_ptr<Component>()> create;                 // components only
  std::function<std::unique_ptr<Component>(const Component&)> clone;  // components only
  // Told after a field was set by name (TypeInfo::set), never for document reads; the nearest
  // along the bases runs.
  std::function<void(void* object, std::string_view field)> changed;
  bool hasUpdate = false;
  bool hasLateUpdate = false;

  const FieldInfo* findField(std::string_view n) const;
  const MethodInfo* findMethod(std::string_view n) const;
  bool isA(const TypeInfo& other) const;
  bool hasRefs() const;

  // Typed access by name, following the bases. get is empty when there is no such plain field;
  // set returns why it did not store (as FieldInfo::set, or no such field) and runs the change
  // hook when it did.
  Value get(const void* object, std::string_view field) const;
  std::string set(void* object, std::string_view field, const Value& v) const;
};

// A component's fields by name (null components and untyped ones have none).
Value getField(const Component* c, std::string_view field);
std::string setField(Component* c, std::string_view field, const Value& v);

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

}  // namespace engine
