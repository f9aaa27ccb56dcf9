/*
 * Draws a round glow as a camera-facing triangle fan with additive blending and no texture.
 * Brightness drives both the fan's radius and the alpha at its centre, but only the radius keeps
 * growing above 1: with radius 1 and brightness 2 the glow reaches 2 units at full strength.
 */
#include "engine/effects/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderContext.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void LensFlare::draw(RenderContext& ctx) {
  const float size = radius * std::max(0.0f, brightness);
  const float strength = std::clamp(brightness, 0.0f, 1.0f) * color.a;
  // Written as negated comparisons so that a NaN radius is skipped too.
  if (!(size > 0) || !(strength > 0)) return;
  const Mat4& v = ctx.view();
  // The first two rows of the view matrix are the camera's right and up axes in world space.
  const Vec3 right{v.at(0, 0), v.at(0, 1), v.at(0, 2)}, up{v.at(1, 0), v.at(1, 1), v.at(1, 2)};
  const Vec3 c = transform().position();
  // A fan whose rim fades to nothing: a round glow without a texture.
  constexpr int kSegments = 32;
  Vertex verts[kSegments + 1];
  std::uint32_t indices[kSegments * 3];
  verts[0] = {c, {0.5f, 0.5f}, toRgba8({color.r, color.g, color.b, strength})};
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / kSegments;
    const float x = std::cos(a), y = std::sin(a);
    verts[i + 1] = {c + right * (x * size) + up * (y * size),
                    {0.5f + x * 0.5f, 0.5f - y * 0.5f},
                    toRgba8({color.r, color.g, color.b, 0})};
    indices[i * 3] = 0;
    indices[i * 3 + 1] = static_cast<std::uint32_t>(i + 1);
    // The modulo closes the fan: the last segment, i = 31, joins rim vertex 32 back to vertex 1.
    indices[i * 3 + 2] = static_cast<std::uint32_t>((i + 1) % kSegments + 1);
  }
  DrawList& list = ctx.list();
  Material m = ctx.material(activeMaterial());
  m.shader = ShaderKind::Additive;
  list.setMaterial(m);
  list.setBlend(BlendMode::Additive);
  list.setTexture(nullptr);
  list.addMesh(verts, indices);
}

void LensFlare::reflect(TypeBuilder<LensFlare>& t) {
  t.field("brightness", &LensFlare::brightness)
      .field("color", &LensFlare::color)
      .field("radius", &LensFlare::radius);
}

}  // namespace engine
