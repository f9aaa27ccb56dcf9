// A material asset: one of the fixed shaders with named colours, floats and textures. Shared
// between renderers; a renderer or the product that wants its own values asks for a copy, and
// the shared one is never changed by that. Documents give it as a JSON file:
//   {"shader": "Default|Additive|Light", "colors": {"tint": [r, g, b, a]},
//    "floats": {"lightIntensity": 1.5}, "textures": {"mainTexture": "path/in/source.png"}}
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Material.h"
#include "engine/scene/Asset.h"

namespace engine {

class GpuContext;
class Texture;

class MaterialAsset : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Material";
  std::string_view assetType() const override { return kAssetType; }

  MaterialAsset() = default;
  explicit MaterialAsset(ShaderKind shader) : shader(shader) {}

  ShaderKind shader = ShaderKind::Default;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;

  // Fallbacks as the shaders read them: colour white, float 1, texture null.
  Color color(std::string_view name, Color fallback = {}) const;
  float value(std::string_view name, float fallback = 1.0f) const;
  std::shared_ptr<Texture> texture(std::string_view name) const;
  void setColor(std::string_view name, Color c) { colors.insert_or_assign(std::string(name), c); }
  void setFloat(std::string_view name, float v) { floats.insert_or_assign(std::string(name), v); }
  void setTexture(std::string_view name, std::shared_ptr<Texture> t) {
    textures.insert_or_assign(std::string(name), std::move(t));
  }

  // An independent copy (textures shared, values copied); its path names the original.
  std::shared_ptr<MaterialAsset> copy() const;

  // The draw-list material with textures resolved on the GPU. Main thread, context current.
  Material resolve(GpuContext& context) const;

  // Parses the JSON form above; textures are loaded through `loadTexture`. Throws
  // std::runtime_error naming the bad key.
  static std::shared_ptr<MaterialAsset> fromJson(
      std::string_view text, const std::string& where,
      const std::function<std::shared_ptr<Texture>(const std::string&)>& loadTexture);
};

}  // namespace engine
