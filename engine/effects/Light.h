// Lights of a composition: a 3D light (directional or point) and a 2D light (global or point).
// They brighten what is drawn with the light material (ShaderKind::Light) on the layers they
// reach: each frame the lighting stage writes the sum of the lights reaching a lit material into
// its "lightColor" (and "lightIntensity" 1), before the cameras draw; a material no light reaches
// any more gets its own values back. Materials of other shaders are never changed.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

enum class LightKind { Directional, Point };
enum class Light2DKind { Global, Point };

template <>
struct EnumNames<LightKind> {
  static constexpr std::pair<LightKind, std::string_view> values[] = {
      {LightKind::Directional, "Directional"}, {LightKind::Point, "Point"}};
};
template <>
struct EnumNames<Light2DKind> {
  static constexpr std::pair<Light2DKind, std::string_view> values[] = {
      {Light2DKind::Global, "Global"}, {Light2DKind::Point, "Point"}};
};

// What every light shares: colour, intensity and the layers it reaches (bit n: layer n).
class LightBase : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  std::uint32_t cullingMask = 0xFFFFFFFFu;

  // This light's colour x intensity at a world point (alpha unused); 0 beyond its reach.
  virtual Color contributionAt(Vec3 worldPoint) const = 0;
  bool reachesLayer(int layer) const {
    return layer >= 0 && layer < 32 && (cullingMask >> layer & 1u) != 0;
  }

  void onEnable() override;
  void onDisable() override;

  static void reflect(TypeBuilder<LightBase>& t);
};

class Light : public LightBase {
 public:
  LightKind type = LightKind::Directional;
  float range = 10;  // point lights: world units to where they fade out

  Color contributionAt(Vec3 worldPoint) const override;
  static void reflect(TypeBuilder<Light>& t);
};

class Light2D : public LightBase {
 public:
  Light2DKind lightType = Light2DKind::Global;
  // Point lights: full strength inside the inner radius, fading to none at the outer one
  // (world units, in the light's xy plane).
  float pointInnerRadius = 0;
  float pointOuterRadius = 1;

  Color contributionAt(Vec3 worldPoint) const override;
  static void reflect(TypeBuilder<Light2D>& t);
};

}  // namespace engine
