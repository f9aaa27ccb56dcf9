/*
 * Converts between JSON and values in memory, guided by a FieldType that gives a value's shape and
 * accessors. readValue and writeValue switch on the shape and recurse through lists, views and
 * records. Readers throw FieldError for a bad value, and enclosing lists and records put their
 * index or field name in front of the message. Through the ReadContext, assets are loaded at once
 * while references are filled in later. A failed read may leave its target partly written, so the
 * caller has to discard it.
 */
#include "engine/doc/FieldJson.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Limits.h"
#include "engine/scene/Asset.h"
#include "engine/scene/FieldType.h"
#include "engine/scene/Reflect.h"

namespace engine {

using json = nlohmann::json;

void throwFieldError(const std::string& message) { throw FieldError(message); }

// The article is part of the text because callers put it straight after "got".
std::string jsonTypeName(const json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "a list";
  return "an object";
}

// readValue calls this before it sizes a list, so the limit also caps the elements allocated.
void checkListSize(const json& j) {
  if (!j.is_array()) throwFieldError("expected a list, got " + jsonTypeName(j));
  if (j.size() > limits::kJsonMaxElements) throwFieldError("list too long");
}

namespace {

// The library's own conversion is a plain cast: undefined for 1e39 into a float.
float floatWithinRange(const json& j, const std::string& what) {
  // Going through double makes the range test possible: 1e39 fits a double but is above the
  // largest float, about 3.4e38, and is refused, while 0.1 is merely rounded by the cast.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    throwFieldError(what);
  return static_cast<float>(d);
}

// out must point to n floats in a row. Callers pass the address of a first member, such as &e.x,
// and so rely on the members lying next to each other in that order.
void readFloats(float* out, std::size_t n, const json& j) {
  if (!j.is_array() || j.size() != n)
    throwFieldError("expected a list of " + std::to_string(n) + " numbers, got " + jsonTypeName(j));
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) throwFieldError("element " + std::to_string(i) + " is not a number");
    out[i] = floatWithinRange(j[i], "element " + std::to_string(i) + " is out of float range");
  }
}

// The euler form is for reading only: writeValue gives the components as a plain list.
void readQuat(Quat& q, const json& j) {
  if (j.is_object() && j.contains("euler")) {
    Vec3 e;
    readFloats(&e.x, 3, j["euler"]);
    q = Quat::fromEuler(e);
    return;
  }
  readFloats(&q.x, 4, j);
}

// Messages grow from the inside out. A wrong size field in the third record of a list gives "[2]:
// .size: expected a number, got a string", the part from the dot on coming from readRecordFields.
[[noreturn]] void rethrowElementError(std::size_t index, const std::exception& e) {
  throw FieldError("[" + std::to_string(index) + "]: " + e.what());
}

void readInt(const FieldType& t, void* at, const json& j) {
  long long v = 0;
  if (j.is_number_integer()) {
    auto x = j.get<long long>();
    // The x > 0 test keeps negative numbers out of the unsigned comparison, where -1 would turn
    // into the largest value and fail. With a range of 0 to 255, -1 is refused by the first test
    // and 300 by the second.
    if (x < t.intMin || (x > 0 && static_cast<unsigned long long>(x) > t.intMax))
      throwFieldError("integer out of range");
    v = x;
  } else if (j.is_number_unsigned()) {
    auto x = j.get<unsigned long long>();
    if (x > t.intMax) throwFieldError("integer out of range");
    v = static_cast<long long>(x);
  } else {
    throwFieldError("expected an integer, got " + jsonTypeName(j));
  }
  t.set(at, Value(v));
}

// The list of names is built up front because both errors show it. Names must match exactly,
// including case.
void readEnum(const FieldType& t, void* at, const json& j) {
  std::string valid;
  for (auto& e : t.enumValues) {
    if (!valid.empty()) valid += ", ";
    valid += e.name;
  }
  if (!j.is_string()) throwFieldError("expected one of " + valid);
  const std::string name = j.get<std::string>();
  for (auto& e : t.enumValues)
    if (e.name == name) {
      t.set(at, Value(name));
      return;
    }
  throwFieldError("'" + name + "' is not one of " + valid);
}

// Expects j to have at least n entries and the target to have n slots already; neither is checked
// here.
void readElements(const FieldType& t, void* at, const json& j, ReadContext& ctx, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    try {
      readValue(*t.element, t.item(at, i), j[i], ctx);
    } catch (const FieldError& e) {
      rethrowElementError(i, e);
    }
  }
}

// The field is null from here until the context binds it, and stays null for a JSON null.
void readRef(const FieldType& t, void* at, const json& j, ReadContext& ctx) {
  t.setRef(at, nullptr);
  if (j.is_null()) return;
  if (!j.is_object() || !j.contains("ref"))
    throwFieldError("expected a reference {\"ref\": id} or null, got " + jsonTypeName(j));
  auto setRef = t.setRef;
  // Captures the raw address of the field, so the object, or the list holding this element, must
  // keep its storage until bind is called.
  ctx.deferRef(j["ref"], t.target, [setRef, at](Entity* e) { return e && setRef(at, e); });
}

// Clears the field first, so null in the document means no asset. setAsset returns false when the
// loaded asset is of a kind the field does not take.
void readAsset(const FieldType& t, void* at, const json& j, ReadContext& ctx) {
  t.setAsset(at, nullptr);
  if (j.is_null()) return;
  if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
    throwFieldError("expected an asset {\"asset\": \"path\"} or null, got " + jsonTypeName(j));
  if (!t.setAsset(at, ctx.asset(j["asset"].get<std::string>(), t.assetType)))
    throwFieldError("asset is not a " + std::string(t.assetType));
}

// The cast is there because the accessor takes a mutable pointer; the floats are only copied.
json writeFloats(const FieldType& t, const void* at) {
  const float* f = t.floats(const_cast<void*>(at));
  return json(std::vector<float>(f, f + t.count));
}

}  // namespace

void readColor(Color& c, const json& j) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9)
      throwFieldError("colour '" + s + "' is not #RRGGBB or #RRGGBBAA");
    if (s[0] != '#') throwFieldError("colour '" + s + "' does not start with #");
    float parts[4] = {1, 1, 1, 1};
    // Pair i starts at character 1 + 2i. "#FF8000" has 7 characters, so i runs from 0 to 2 and
    // gives 1, 128/255 (about 0.5) and 0; parts[3] keeps its 1, making the colour opaque. With 9
    // characters a fourth pass reads alpha.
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
    // Three numbers mean an opaque colour. Unlike hex pairs, numbers are stored as given, without
    // dividing by 255.
    c = {f[0], f[1], f[2], 1};
    return;
  }
  readFloats(&c.r, 4, j);
}

// at must point to a live value of exactly the type t describes, since the accessors and casts
// below work on an untyped address.
void readValue(const FieldType& t, void* at, const json& j, ReadContext& ctx) {
  switch (t.shape) {
    case FieldShape::Bool:
      if (!j.is_boolean()) throwFieldError("expected true or false, got " + jsonTypeName(j));
      t.set(at, Value(j.get<bool>()));
      return;
    case FieldShape::Int:
      readInt(t, at, j);
      return;
    case FieldShape::Float:
    case FieldShape::Double:
      if (!j.is_number()) throwFieldError("expected a number, got " + jsonTypeName(j));
      if (t.shape == FieldShape::Float)
        t.set(at, Value(floatWithinRange(j, "number out of float range")));
      else
        t.set(at, Value(j.get<double>()));
      return;
    case FieldShape::String:
      if (!j.is_string()) throwFieldError("expected a string, got " + jsonTypeName(j));
      t.set(at, Value(j.get<std::string>()));
      return;
    case FieldShape::Enum:
      readEnum(t, at, j);
      return;
    case FieldShape::Floats:
      readFloats(t.floats(at), t.count, j);
      return;
    case FieldShape::Color:
      readColor(*static_cast<Color*>(at), j);
      return;
    case FieldShape::Quat:
      readQuat(*static_cast<Quat*>(at), j);
      return;
    case FieldShape::List:
      checkListSize(j);
      // Gives the list its final length before any element is read. Growing it per element could
      // move earlier ones and break the addresses that readRef has handed out.
      t.assignDefault(at, j.size());
      readElements(t, at, j, ctx, j.size());
      return;
    case FieldShape::Array:
      if (!j.is_array() || j.size() != t.count)
        throwFieldError("expected a list of " + std::to_string(t.count) + " values");
      readElements(t, at, j, ctx, t.count);
      return;
    case FieldShape::Ref:
      readRef(t, at, j, ctx);
      return;
    case FieldShape::Asset:
      readAsset(t, at, j, ctx);
      return;
    case FieldShape::Record:
      readRecordFields(t.record(), at, j, ctx);
      return;
    case FieldShape::View:
      // A view adds no level to the JSON: the value is read as its single element, at index 0.
      readValue(*t.element, t.item(at, 0), j, ctx);
      return;
    case FieldShape::Custom:
      t.readJson(at, j, ctx);
      return;
  }
}

// Scalars are fetched as one type per group: long long for Int, double for both Float and Double,
// std::string for String and Enum. A getter has to supply that type.
json writeValue(const FieldType& t, const void* at) {
  switch (t.shape) {
    case FieldShape::Bool:
      return *t.get(at).as<bool>();
    case FieldShape::Int:
      return *t.get(at).as<long long>();
    case FieldShape::Float:
    case FieldShape::Double:
      return *t.get(at).as<double>();
    case FieldShape::String:
    case FieldShape::Enum:
      return *t.get(at).as<std::string>();
    case FieldShape::Floats:
    case FieldShape::Color:
    case FieldShape::Quat:
      return writeFloats(t, at);
    case FieldShape::List:
    case FieldShape::Array: {
      auto out = json::array();
      void* mut = const_cast<void*>(at);
      const std::size_t n = t.shape == FieldShape::List ? t.size(at) : t.count;
      for (std::size_t i = 0; i < n; ++i) out.push_back(writeValue(*t.element, t.item(mut, i)));
      return out;
    }
    case FieldShape::Ref: {
      Entity* e = t.getRef(at);
      if (!e) return nullptr;
      // The id is the entity's own index from entityId(), not one copied from a document.
      return {{"ref", e->entityId().index}};
    }
    case FieldShape::Asset: {
      const Asset* a = t.getAsset(at);
      if (!a) return nullptr;
      return {{"asset", a->path()}};
    }
    case FieldShape::Record:
      return writeRecordFields(t.record(), at);
    case FieldShape::View:
      return writeValue(*t.element, t.item(const_cast<void*>(at), 0));
    case FieldShape::Custom:
      return t.writeJson(at);
  }
  return nullptr;
}

void readField(const FieldInfo& f, void* object, const json& j, ReadContext& ctx) {
  readValue(*f.type, f.address(object), j, ctx);
}

json writeField(const FieldInfo& f, const void* object) {
  return writeValue(*f.type, f.address(const_cast<void*>(object)));
}

// Fields that j does not mention keep the value they have; a name the type does not know is an
// error.
void readRecordFields(const TypeInfo& info, void* object, const json& j, ReadContext& ctx) {
  if (!j.is_object()) throwFieldError("expected an object, got " + jsonTypeName(j));
  for (auto& [key, value] : j.items()) {
    const FieldInfo* f = info.findField(key);
    if (!f) throwFieldError("unknown field '" + key + "'");
    try {
      readField(*f, object, value, ctx);
    } catch (const FieldError& e) {
      throw FieldError("." + key + ": " + e.what());
    }
  }
}

json writeRecordFields(const TypeInfo& info, const void* object) {
  json out = json::object();
  for (const TypeInfo* t = &info; t; t = t->base)
    for (auto& f : t->fields) out[f.name] = writeField(f, object);
  return out;
}

}  // namespace engine
