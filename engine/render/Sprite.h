// A sprite: a rectangle of a texture with a pivot and a pixels-per-unit scale, what UI images
// and sprite renderers draw. A document names an image file as a sprite to get the whole image
// (pivot at the centre, 100 pixels per unit).
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Transform.h"

namespace engine {

class Texture;

class Sprite : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Sprite";
  std::string_view assetType() const override { return kAssetType; }

  // rect: in texture pixels, x, y from the texture's bottom-left (y up, as sprite editors give
  // it); an empty rect means the whole texture. pivot: 0..1 within the rect.
  Sprite(std::shared_ptr<Texture> texture, Rect rect = {}, Vec2 pivot = {0.5f, 0.5f},
         float pixelsPerUnit = 100.0f);

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Pixels of the texture, bottom-left origin.
  Rect rect() const;
  Vec2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // The rect as texture coordinates, (0, 0) the texture's top-left: top-left and bottom-right.
  Vec2 uvTopLeft() const;
  Vec2 uvBottomRight() const;
  // Size in world units (rect / pixelsPerUnit).
  Vec2 size() const;

 private:
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  Vec2 pivot_;
  float pixelsPerUnit_;
};

}  // namespace engine
