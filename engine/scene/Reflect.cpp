#include "engine/scene/Reflect.h"

#include <algorithm>

#include "engine/core/Limits.h"
#include "engine/scene/Asset.h"

namespace engine {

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

bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

bool TypeInfo::hasRefs() const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.remap) return true;
  return false;
}

TypeRegistry& TypeRegistry::global() {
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
  records.emplace(type, std::move(info));
  build(ref);
  return ref;
}

void throwFieldError(std::string message) { throw FieldError(std::move(message)); }

std::string jsonTypeName(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  return "an object";
}

void readFloats(float* out, std::size_t n, const nlohmann::json& j) {
  if (!j.is_array() || j.size() != n)
    throwFieldError("expected a list of " + std::to_string(n) + " numbers, got " + jsonTypeName(j));
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) throwFieldError("element " + std::to_string(i) + " is not a number");
    out[i] = j[i].get<float>();
  }
}

void readColor(Color& c, const nlohmann::json& j) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) throwFieldError("colour '" + s + "' is not #RRGGBB or #RRGGBBAA");
    if (s[0] != '#') throwFieldError("colour '" + s + "' does not start with #");
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      auto v = std::stoul(s.substr(1 + i * 2, 2), nullptr, 16);
      parts[i] = static_cast<float>(v) / 255.0f;
    }
    c = {parts[0], parts[1], parts[2], parts[3]};
    return;
  }
  if (j.is_array() && j.size() == 3) {
    float f[3];
    readFloats(f, 3, j);
    c = {f[0], f[1], f[2], 1};
    return;
  }
  readFloats(&c.r, 4, j);
}

void readQuat(Quat& q, const nlohmann::json& j) {
  if (j.is_object() && j.contains("euler")) {
    Vec3 e;
    readFloats(&e.x, 3, j["euler"]);
    q = Quat::fromEuler(e);
    return;
  }
  readFloats(&q.x, 4, j);
}

void checkListSize(const nlohmann::json& j) {
  if (!j.is_array()) throwFieldError("expected a list, got " + jsonTypeName(j));
  if (j.size() > limits::kJsonMaxElements) throwFieldError("list too long");
}

void rethrowElementError(std::size_t index, const std::exception& e) {
  throw FieldError("[" + std::to_string(index) + "]: " + e.what());
}

void readRecordFields(const TypeInfo& info, void* object, const nlohmann::json& j,
                      ReadContext& ctx) {
  if (!j.is_object()) throwFieldError("expected an object, got " + jsonTypeName(j));
  for (auto& [key, value] : j.items()) {
    const FieldInfo* f = info.findField(key);
    if (!f) throwFieldError("unknown field '" + key + "'");
    try {
      f->read(object, value, ctx);
    } catch (const FieldError& e) {
      throw FieldError("." + key + ": " + e.what());
    }
  }
}

nlohmann::json writeRecordFields(const TypeInfo& info, const void* object) {
  nlohmann::json out = nlohmann::json::object();
  for (const TypeInfo* t = &info; t; t = t->base)
    for (auto& f : t->fields) out[f.name] = f.write(object);
  return out;
}

void remapRecordFields(const TypeInfo& info, void* object, const RemapFn& fn) {
  for (const TypeInfo* t = &info; t; t = t->base)
    for (auto& f : t->fields)
      if (f.remap) f.remap(object, fn);
}

std::string assetPathOf(const Asset& a) { return a.path(); }

}  // namespace engine
