#include "orvel/core/TextAccess.h"

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"

namespace orvel {

namespace {
std::string* textField(const engine::Component* c) {
  if (!c) return nullptr;
  const engine::TypeInfo* t = c->typeInfo();
  const engine::FieldInfo* f = t ? t->findField("text") : nullptr;
  if (!f || f->kind != engine::FieldKind::String) return nullptr;
  return static_cast<std::string*>(f->address(const_cast<engine::Component*>(c)));
}
float* floatField(const engine::Component* c, const char* name) {
  if (!c) return nullptr;
  const engine::TypeInfo* t = c->typeInfo();
  const engine::FieldInfo* f = t ? t->findField(name) : nullptr;
  if (!f || f->kind != engine::FieldKind::Float) return nullptr;
  return static_cast<float*>(f->address(const_cast<engine::Component*>(c)));
}
}  // namespace

float getFloatField(const engine::Component* c, const char* name, float fallback) {
  float* f = floatField(c, name);
  return f ? *f : fallback;
}

bool setFloatField(engine::Component* c, const char* name, float value) {
  float* f = floatField(c, name);
  if (!f) return false;
  *f = value;
  return true;
}

bool setText(engine::Component* text, const std::string& value) {
  std::string* s = textField(text);
  if (!s) return false;
  *s = value;
  return true;
}

std::string getText(const engine::Component* text) {
  std::string* s = textField(text);
  return s ? *s : std::string();
}

}  // namespace orvel
