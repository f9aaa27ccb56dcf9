// A material: which of the fixed shaders draws, and the named values it is drawn with. Plain
// CPU data that is copied freely (draw lists keep their own copies); the renderer binds it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"

namespace engine {

class GpuTexture;

struct Material {
  // The names the fixed shaders read. Any other name is carried but has no effect on them.
  static constexpr std::string_view kTint = "tint";                      // colour, default white
  static constexpr std::string_view kLightColor = "lightColor";          // colour, default white
  static constexpr std::string_view kLightIntensity = "lightIntensity";  // float, default 1
  static constexpr std::string_view kMainTexture = "mainTexture";  // used when a command has none
  static constexpr std::string_view kToneMode =
      "toneMode";  // Tone shader: 0 grey, 1 sepia, 2 negative
  static constexpr std::string_view kToneLevel = "toneLevel";  // Tone shader: 0..1

  ShaderKind shader = ShaderKind::Default;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::shared_ptr<GpuTexture>, std::less<>> textures;

  Material& setColor(std::string_view name, Color value);
  Material& setFloat(std::string_view name, float value);
  Material& setTexture(std::string_view name, std::shared_ptr<GpuTexture> texture);
  Color color(std::string_view name, Color fallback = {}) const;
  float value(std::string_view name, float fallback) const;
  // Null when the material has no texture of that name.
  const std::shared_ptr<GpuTexture>& texture(std::string_view name) const;

  // Textures compare by identity.
  friend bool operator==(const Material&, const Material&) = default;
};

}  // namespace engine
