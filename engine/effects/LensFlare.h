// A lens flare: a soft additive glow at the object's position, facing the camera. Its size and
// strength follow `brightness` (the value audio synchronizers beat): radius x brightness wide,
// fully strong from brightness 1 up.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class LensFlare : public Renderer {
 public:
  float brightness = 1;
  Color color{1, 1, 1, 1};
  float radius = 1;  // world units at brightness 1

  void draw(RenderContext& ctx) override;
  static void reflect(TypeBuilder<LensFlare>& t);
};

}  // namespace engine
