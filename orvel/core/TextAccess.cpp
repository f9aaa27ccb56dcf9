/*
 * Wraps the engine's access to fields by name in typed helpers, which turn a wrong type or a
 * failed write into a fallback or false.
 */
#include "orvel/core/TextAccess.h"

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"

namespace orvel {

float getFloatField(const engine::Component* c, const char* name, float fallback) {
  const engine::Value v = engine::getField(c, name);
  // Reads the value as a double and narrows it; a value of another type gives null, hence the
  // fallback.
  const double* d = v.as<double>();
  return d ? static_cast<float>(*d) : fallback;
}

bool setFloatField(engine::Component* c, const char* name, float value) {
  // setField answers with an error text, so empty means success.
  return engine::setField(c, name, engine::Value(value)).empty();
}

bool setText(engine::Component* text, const std::string& value) {
  return engine::setField(text, "text", engine::Value(value)).empty();
}

std::string getText(const engine::Component* text) {
  const engine::Value v = engine::getField(text, "text");
  const std::string* s = v.as<std::string>();
  return s ? *s : std::string();
}

}  // namespace orvel
