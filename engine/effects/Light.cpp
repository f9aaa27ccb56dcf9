/*
 * Works out how much coloured light a light gives at a world point, and enters lights in the
 * shared Lighting list while they are enabled. Lighting later sums contributionAt() over the
 * lights that reach an object's layer.
 */
#include "engine/effects/Light.h"

#include <algorithm>

#include "engine/effects/Lighting.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

namespace {

Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }

}  // namespace

void LightBase::onEnable() { Lighting::add(*this); }

void LightBase::onDisable() { Lighting::remove(*this); }

void LightBase::reflect(TypeBuilder<LightBase>& t) {
  t.field("color", &LightBase::color)
      .field("intensity", &LightBase::intensity)
      .field("cullingMask", &LightBase::cullingMask);
}

Color Light::contributionAt(Vec3 p) const {
  float k = intensity;
  if (type == LightKind::Point) {
    // Fades linearly with distance: at range 10, a point 4 units away gets 0.6 of the intensity. A
    // range of zero or less gives no light.
    const float d = (p - transform().position()).length();
    k *= range > 0 ? std::clamp(1 - d / range, 0.0f, 1.0f) : 0.0f;
  }
  return scaled(color, k);
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("type", &Light::type).field("range", &Light::range);
}

Color Light2D::contributionAt(Vec3 p) const {
  float k = intensity;
  if (lightType == Light2DKind::Point) {
    const Vec3 c = transform().position();
    const float d = Vec2{p.x - c.x, p.y - c.y}.length();
    // Forcing 0 <= inner <= outer keeps the fade's divisor positive, since equal radii never get
    // past the d >= outer test. With radii 1 and 3, distance 2 gives half.
    const float inner = std::max(0.0f, pointInnerRadius), outer = std::max(inner, pointOuterRadius);
    if (d >= outer)
      k = 0;
    else if (d > inner)
      k *= 1 - (d - inner) / (outer - inner);
  }
  return scaled(color, k);
}

void Light2D::reflect(TypeBuilder<Light2D>& t) {
  t.field("lightType", &Light2D::lightType)
      .field("pointInnerRadius", &Light2D::pointInnerRadius)
      .field("pointOuterRadius", &Light2D::pointOuterRadius);
}

}  // namespace engine
