/*
 * Applies the tone by one of two routes: modifyMaterial() switches a default material to the tone
 * shader and passes it the mode and level, while modifyMesh() works the result out on the CPU,
 * colour by colour, through toned().
 */
#include "engine/effects/UiTone.h"

#include <algorithm>

#include "engine/scene/TypeBuilder.h"

namespace engine {

Color UiTone::toned(Color c) const {
  const float k = std::clamp(level, 0.0f, 1.0f);
  Color out = c;
  switch (toneMode) {
    case ToneMode::Grayscale: {
      const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      out = {y, y, y, c.a};
      break;
    }
    case ToneMode::Sepia: {
      const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      // For colours within 0..1 only red can pass 1 (white gives 1.07), so it alone is capped.
      out = {std::min(1.0f, y * 1.07f), y * 0.74f, y * 0.43f, c.a};
      break;
    }
    case ToneMode::Negative:
      out = {1 - c.r, 1 - c.g, 1 - c.b, c.a};
      break;
  }
  return lerp(c, out, k);
}

void UiTone::modifyMesh(std::span<UiVertex> vertices, const Rect&) const {
  for (UiVertex& v : vertices) v.color = toned(v.color);
}

bool UiTone::modifyMaterial(Material& material) const {
  // A material with any other shader is left untouched, and false reports that.
  if (material.shader != ShaderKind::Default) return false;
  material.shader = ShaderKind::Tone;
  material.setFloat(Material::kToneMode, static_cast<float>(toneMode));
  material.setFloat(Material::kToneLevel, std::clamp(level, 0.0f, 1.0f));
  return true;
}

void UiTone::reflect(TypeBuilder<UiTone>& t) {
  t.field("toneMode", &UiTone::toneMode).field("level", &UiTone::level);
}

}  // namespace engine
