/*
 * Reads, writes and remaps fields of type-erased objects using the descriptions that registration
 * stores. A write by name goes from TypeInfo::set through findField to FieldInfo::set, where
 * refusal checks the value before the FieldType stores it; the nearest change hook runs last.
 * Remapping follows the shape of a FieldType down through lists, arrays and records to the
 * references inside. Component types sit in TypeRegistry, while record types have a separate table
 * filled on demand.
 */
#include <algorithm>

#include "engine/scene/Reflect.h"

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldType.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

// Own fields are searched before those of the bases, so a derived field hides a base field of the
// same name. The result points into a fields vector, so adding a field to that type can invalidate
// it.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->methods)
      if (m.name == n) return &m;
  return nullptr;
}

// Compares addresses, not names, and a type counts as being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// addReflectedField fills remap just for types that hold references, so its presence is the whole
// test.
bool TypeInfo::hasRefs() const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.remap) return true;
  return false;
}

Value TypeInfo::get(const void* object, std::string_view field) const {
  const FieldInfo* f = findField(field);
  return f ? f->get(object) : Value();
}

std::string TypeInfo::set(void* object, std::string_view field, const Value& v) const {
  const FieldInfo* f = findField(field);
  if (!f) return cat(name, " has no field '", field, "'");
  std::string error = f->set(object, v);
  if (!error.empty()) return error;
  // The loop stops at the first hook found, so a derived type's hook replaces its base's. It runs
  // even when the stored value equals the old one.
  for (const TypeInfo* t = this; t; t = t->base)
    if (t->changed) {
      t->changed(object, f->name);
      break;
    }
  return {};
}

void addReflectedField(TypeInfo& info, std::string name, const FieldType& type,
                       std::function<void*(void*)> address) {
  FieldInfo f;
  f.name = std::move(name);
  f.kind = type.kind;
  // The pointer here and the remap closure below both keep referring to the caller's FieldType, so
  // it must outlive this TypeInfo.
  f.type = &type;
  if (type.holdsRefs())
    f.remap = [address, &type](void* o, const RemapFn& fn) { remapValue(type, address(o), fn); };
  // Moved only now, because the remap closure above needs its own copy of address.
  f.address = std::move(address);
  info.fields.push_back(std::move(f));
}

void addReflectedMethod(TypeInfo& info, std::string name, ArgKind kind,
                        std::function<void(void*, std::string_view)> invoke) {
  info.methods.push_back({std::move(name), kind, std::move(invoke)});
}

void setChangeHook(TypeInfo& info, std::function<void(void*, std::string_view)> hook) {
  info.changed = std::move(hook);
}

Value getField(const Component* c, std::string_view field) {
  const TypeInfo* t = c ? c->typeInfo() : nullptr;
  return t ? t->get(c, field) : Value();
}

std::string setField(Component* c, std::string_view field, const Value& v) {
  if (!c) return "no component";
  const TypeInfo* t = c->typeInfo();
  if (!t) return "the component's type is not registered";
  return t->set(c, field, v);
}

// Integers widen to double, which lets refusal accept 3 for a Float field. Above 2^53 the result
// may be rounded.
std::optional<double> Value::number() const {
  if (auto* d = as<double>()) return *d;
  if (auto* i = as<long long>()) return static_cast<double>(*i);
  return std::nullopt;
}

Value FieldInfo::get(const void* object) const {
  if (!type->get) return {};
  // One address function serves reads and writes and takes a mutable pointer, hence the cast.
  return type->get(address(const_cast<void*>(object)));
}

namespace {

// Why v cannot be stored in a field of type t; empty when it can.
std::string refusal(const FieldType& t, const Value& v) {
  switch (t.shape) {
    case FieldShape::Bool:
      return v.as<bool>() ? "" : "expected true or false";
    case FieldShape::Int: {
      const long long* i = v.as<long long>();
      if (!i) return "expected an integer";
      // The sign test must come before the cast. With bounds -128 and 127, -5 passes; cast
      // unguarded it would become 18446744073709551611 and be refused as too large.
      if (*i < t.intMin || (*i > 0 && static_cast<unsigned long long>(*i) > t.intMax))
        return "integer out of range";
      return {};
    }
    case FieldShape::Float:
    case FieldShape::Double:
      return v.number() ? "" : "expected a number";
    case FieldShape::String:
      return v.as<std::string>() ? "" : "expected a string";
    case FieldShape::Enum: {
      std::string valid;
      // The list of names is gathered during the search and used only if nothing matches. With Low
      // and High declared, "Mid" gives "expected one of Low, High", and so does a value that is
      // not a string.
      for (auto& e : t.enumValues) {
        if (const std::string* s = v.as<std::string>(); s && *s == e.name) return {};
        valid += valid.empty() ? "" : ", ";
        valid += e.name;
      }
      return "expected one of " + valid;
    }
    case FieldShape::Floats:
    case FieldShape::Color:
    case FieldShape::Quat: {
      const Value::Floats* f = v.as<Value::Floats>();
      if (!f || f->size() != t.count) return cat("expected a list of ", t.count, " numbers");
      return {};
    }
    default:
      return "not a plain value";
  }
}

}  // namespace

// The check comes first, so a refused value leaves the object untouched. The reason is prefixed
// with the field's name, as in "speed: expected a number".
std::string FieldInfo::set(void* object, const Value& v) const {
  std::string why = refusal(*type, v);
  if (!why.empty()) return cat(name, ": ", why);
  type->set(address(object), v);
  return {};
}

// Containers answer for their element type and records for their fields, bases included, so a list
// of records with one reference field counts as holding references.
bool FieldType::holdsRefs() const {
  switch (shape) {
    case FieldShape::Ref:
      return true;
    case FieldShape::List:
    case FieldShape::Array:
    case FieldShape::View:
      return element->holdsRefs();
    case FieldShape::Record:
      return record().hasRefs();
    case FieldShape::Custom:
      return remap != nullptr;
    default:
      return false;
  }
}

void remapValue(const FieldType& t, void* at, const RemapFn& f) {
  switch (t.shape) {
    case FieldShape::Ref:
      // A null result from f leaves the reference alone, so a copy keeps pointing at targets
      // outside it. A mapped entity that setRef rejects clears the reference instead of leaving it
      // on the original.
      if (Entity* mapped = f(t.getRef(at)))
        if (!t.setRef(at, mapped)) t.setRef(at, nullptr);
      return;
    case FieldShape::List:
      for (std::size_t i = 0, n = t.size(at); i < n; ++i) remapValue(*t.element, t.item(at, i), f);
      return;
    case FieldShape::Array:
      for (std::size_t i = 0; i < t.count; ++i) remapValue(*t.element, t.item(at, i), f);
      return;
    case FieldShape::View:
      remapValue(*t.element, t.item(at, 0), f);
      return;
    case FieldShape::Record:
      // Each record field carries its own remap, which adds the field's address and comes back
      // into remapValue; fields without references are skipped.
      for (const TypeInfo* r = &t.record(); r; r = r->base)
        for (auto& field : r->fields)
          if (field.remap) field.remap(at, f);
      return;
    case FieldShape::Custom:
      if (t.remap) t.remap(at, f);
      return;
    default:
      return;
  }
}

TypeRegistry& TypeRegistry::global() {
  // Built on first call, so code that registers types during static initialisation does not depend
  // on the order of source files.
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// Only a repeated name is rejected here; registerComponent looks up the type itself beforehand.
// The returned reference survives later additions, since each TypeInfo is a separate heap object
// that a rehash does not move.
TypeInfo& TypeRegistry::add(std::type_index type, std::string name) {
  if (byName_.count(name)) throw std::logic_error("type registered twice: " + name);
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  TypeInfo* raw = info.get();
  byName_.emplace(std::move(name), std::move(info));
  byType_[type] = raw;
  return *raw;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  // The map's iteration order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

const TypeInfo& recordTypeInfo(std::type_index type, const std::function<void(TypeInfo&)>& build) {
  // Records are not components: they live in their own table, built on first use.
  static std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> records;
  auto it = records.find(type);
  if (it != records.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = type.name();
  TypeInfo& ref = *info;
  // The entry goes in before build runs, so a build that asks for the same type again finds it
  // instead of recursing without end. Nested builds may add more records, and ref stays valid
  // because the map holds only a pointer.
  records.emplace(type, std::move(info));
  build(ref);
  return ref;
}

}  // namespace engine
