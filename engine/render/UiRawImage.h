// The UI raw image graphic: a texture or a render texture (what a camera drew) over the rect,
// showing the uvRect part of it.
#pragma once

#include <memory>

#include "engine/render/Graphic.h"

namespace engine {

class RenderTexture;
class Texture;

class UiRawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  // When set, shown instead of texture (render textures show once a camera drew into them).
  std::shared_ptr<RenderTexture> renderTexture;
  // The part of the texture shown: x, y from the bottom-left, width, height, normalised.
  // Widths above 1 repeat only with a repeating texture.
  Vec4 uvRect{0, 0, 1, 1};

  void populate(GraphicContext& ctx) override;

  static void reflect(TypeBuilder<UiRawImage>& b);
};

}  // namespace engine
