// The document (JSON) form of reflected fields, built on the registry's field descriptions:
// reading a field checks the value's kind and range and says what is wrong; writing gives the
// form a document would hold. References and assets are resolved through the reader's context.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Math.h"

namespace engine {

class Asset;
class Entity;
struct FieldInfo;
struct FieldType;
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

// The value at `at`, of the described type. Read throws FieldError naming what is wrong.
void readValue(const FieldType& type, void* at, const nlohmann::json& j, ReadContext& ctx);
nlohmann::json writeValue(const FieldType& type, const void* at);

// A field of `object`.
void readField(const FieldInfo& field, void* object, const nlohmann::json& j, ReadContext& ctx);
nlohmann::json writeField(const FieldInfo& field, const void* object);

// Every field of a record or component, following the bases: an object of field names.
void readRecordFields(const TypeInfo& info, void* object, const nlohmann::json& j,
                      ReadContext& ctx);
nlohmann::json writeRecordFields(const TypeInfo& info, const void* object);

// Helpers for types with a document form of their own.
[[noreturn]] void throwFieldError(const std::string& message);
std::string jsonTypeName(const nlohmann::json& j);
// Fails unless j is a list within the list-length limit.
void checkListSize(const nlohmann::json& j);
// Colours may be "#RRGGBB[AA]" or three or four numbers.
void readColor(Color& c, const nlohmann::json& j);

}  // namespace engine
