// Draws a sprite in the world: a quad of the sprite's size in world units (pixels / pixels per
// unit), placed by its pivot at the object's position, tinted by a colour.
#pragma once

#include <memory>

#include "engine/render/Renderer.h"

namespace engine {

class Sprite;

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;  // null: nothing drawn
  Color color{1, 1, 1, 1};
  bool flipX = false;
  bool flipY = false;

  void draw(RenderContext& ctx) override;

  static void reflect(TypeBuilder<SpriteRenderer>& b);
};

}  // namespace engine
