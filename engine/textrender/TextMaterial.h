// The look of distance-field text: face, outline, underlay (shadow) and glow. Shared between
// texts like any asset; the product copies a text's material and changes the copy, so copy()
// carries every value. Documents give it as a JSON file (asset kind "TextMaterial") whose keys are
// the field names below: colours as [r, g, b, a] (0..1), offsets as [x, y], faceTexture a path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/gfx/Material.h"
#include "engine/scene/Asset.h"

namespace engine {

class RenderContext;
class Texture;

class TextMaterial : public Asset {
 public:
  static constexpr std::string_view kAssetType = "TextMaterial";
  std::string_view assetType() const override { return kAssetType; }

  // Widths, dilations and softnesses are fractions of the atlas's field spread (engine/text):
  // 1 reaches `spread` texels of the glyph's size bucket from the edge, which bounds them.
  Color faceColor{1, 1, 1, 1};
  std::shared_ptr<Texture> faceTexture;  // a picture inside the letters; null: plain
  Vec2 faceTextureTiling{1, 1};          // repeats over the text's box
  Vec2 faceTextureOffset{0, 0};          // in box fractions
  float faceDilate = 0;                  // -1..1, > 0 bolder

  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;     // 0..1
  float outlineSoftness = 0;  // 0..1

  bool underlayOn = false;
  Color underlayColor{0, 0, 0, 0.5f};
  Vec2 underlayOffset{0.05f, -0.05f};  // em fractions of the font size, x right, y up
  float underlayDilate = 0;            // -1..1
  float underlaySoftness = 0;          // 0..1

  bool glowOn = false;
  Color glowColor{0, 1, 0, 0.5f};
  float glowOffset = 0;  // -1..1: where the glow is centred, from the edge
  float glowInner = 0;   // 0..1
  float glowOuter = 0;   // 0..1
  float glowPower = 1;   // > 0: falloff exponent

  // Every value copied (the face texture shared); its path names the original.
  std::shared_ptr<TextMaterial> copy() const;

  // The draw-list material of one pass: underlay (true) or face, outline and glow. The face
  // picture spans the box boxMin..boxMax (the text's own units, y up); positions in the list
  // reach those units through `listToLocal`. Values are clamped to their ranges. Main thread,
  // during a draw.
  Material resolve(RenderContext& ctx, bool underlayPass, Vec2 boxMin, Vec2 boxMax,
                   const Mat4& listToLocal) const;

  // Parses the JSON form above; faceTexture through `loadTexture`. Throws std::runtime_error
  // starting with `where` and naming the bad key.
  static std::shared_ptr<TextMaterial> fromJson(
      std::string_view text, const std::string& where,
      const std::function<std::shared_ptr<Texture>(const std::string&)>& loadTexture);
};

}  // namespace engine
