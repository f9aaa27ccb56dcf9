// Reading and writing the string of any text component (UI text or text-mesh text) through its
// reflected "text" field, so product code holds texts as plain component references whatever
// kind of text a scene or template uses.
#pragma once

#include <string>

namespace engine {
class Component;
}

namespace orvel {

// False when the component is null or has no string field "text".
bool setText(engine::Component* text, const std::string& value);
std::string getText(const engine::Component* text);

// A reflected float field by name (a slider's "value", an image's "fillAmount"); fallback when
// the component is null or has no such float field.
float getFloatField(const engine::Component* c, const char* name, float fallback = 0);
bool setFloatField(engine::Component* c, const char* name, float value);

}  // namespace orvel
