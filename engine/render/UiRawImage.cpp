/*
 * Adds one rectangle showing the uvRect part of a texture or, when one is set, of a render
 * texture.
 */
#include "engine/render/UiRawImage.h"

#include "engine/gfx/GpuTexture.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void UiRawImage::populate(GraphicContext& ctx) {
  ctx.setMaterial(material.get());
  // A render texture takes precedence even while it has nothing to show: the method then returns
  // without falling back to the plain texture.
  if (renderTexture) {
    auto colour = renderTexture->colorTexture();
    if (!colour) return;  // never drawn into: nothing defined to show yet
    ctx.setTexture(std::move(colour));
  } else {
    ctx.setTexture(texture.get());
  }
  Rect r = transform().rect();
  // uvRect counts from the bottom-left; texture coordinates from the top-left.
  Vec2 uvTL{uvRect.x, 1.0f - (uvRect.y + uvRect.w)};
  // For uvRect (0, 0.5, 1, 0.25) the top is at v = 1 - 0.75 = 0.25 and the bottom at v = 1 - 0.5 =
  // 0.5.
  Vec2 uvBR{uvRect.x + uvRect.z, 1.0f - uvRect.y};
  ctx.addRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, color, uvTL, uvBR);
}

void UiRawImage::reflect(TypeBuilder<UiRawImage>& b) {
  b.field("texture", &UiRawImage::texture)
      .field("renderTexture", &UiRawImage::renderTexture)
      .field("uvRect", &UiRawImage::uvRect);
}

}  // namespace engine
