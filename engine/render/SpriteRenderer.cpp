/*
 * Draws a sprite as one textured quad. The corners are laid out around the pivot in local units,
 * taken to the world by the object's matrix, and added to the context's draw list after its
 * material, texture, depth and clip have been set.
 */
#include "engine/render/SpriteRenderer.h"

#include <utility>

#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void SpriteRenderer::draw(RenderContext& ctx) {
  // Negated so that a NaN alpha is skipped too.
  if (!sprite || !(color.a > 0)) return;
  Vec2 size = sprite->size();
  Vec2 pivot = sprite->pivot();
  // The pivot lands on the local origin: a 2 x 1 sprite with pivot (0.5, 0) spans x -1 to 1 and y
  // 0 to 1.
  float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
  float x1 = x0 + size.x, y1 = y0 + size.y;
  Vec2 uvTL = sprite->uvTopLeft(), uvBR = sprite->uvBottomRight();
  // A flip swaps texture coordinates and leaves the corners alone, so the quad stays in place even
  // with an off-centre pivot.
  if (flipX) std::swap(uvTL.x, uvBR.x);
  if (flipY) std::swap(uvTL.y, uvBR.y);
  Mat4 m = transform().worldMatrix();
  DrawList& list = ctx.list();
  list.setMaterial(ctx.material(activeMaterial()));
  list.setTexture(ctx.texture(sprite->texture().get()));
  list.setDepth(DepthMode::Off);
  list.setClip(std::nullopt);
  list.addQuad(m.transformPoint({x0, y1, 0}), m.transformPoint({x1, y1, 0}),
               m.transformPoint({x1, y0, 0}), m.transformPoint({x0, y0, 0}), toRgba8(color), uvTL,
               uvBR);
}

void SpriteRenderer::reflect(TypeBuilder<SpriteRenderer>& b) {
  b.field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY);
}

}  // namespace engine
