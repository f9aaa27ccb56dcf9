// A camera: renders the renderers and world-space canvases of the layers in its culling mask,
// orthographic or perspective, into a render texture or the screen. Cameras render in depth
// order (lower first); screen cameras draw over each other in that order. A camera looks along
// its object's +z with +y up.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class RenderTexture;
class World;

enum class CameraProjection { Perspective, Orthographic };
// What the camera clears before drawing: colour and depth, depth only, or nothing.
enum class CameraClear { SolidColor, Depth, Nothing };

template <>
struct EnumNames<CameraProjection> {
  static constexpr std::pair<CameraProjection, std::string_view> values[] = {
      {CameraProjection::Perspective, "Perspective"},
      {CameraProjection::Orthographic, "Orthographic"}};
};
template <>
struct EnumNames<CameraClear> {
  static constexpr std::pair<CameraClear, std::string_view> values[] = {
      {CameraClear::SolidColor, "SolidColor"},
      {CameraClear::Depth, "Depth"},
      {CameraClear::Nothing, "Nothing"}};
};

class Camera : public Component {
 public:
  CameraProjection projection = CameraProjection::Perspective;
  float orthographicSize = 5.0f;  // half the view height, world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClipPlane = 0.3f;     // world units, > 0
  float farClipPlane = 1000.0f;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Bit n set: objects on layer n are drawn. Every layer by default.
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  float depth = 0;  // render order, lower first
  // Null: the screen.
  std::shared_ptr<RenderTexture> targetTexture;
  // The part of the target drawn into, normalised (x, y from the bottom-left, width, height).
  Vec4 viewportRect{0, 0, 1, 1};
  // Marks the scene's main camera: the one a recording captures.
  bool isMain = false;

  bool orthographic() const { return projection == CameraProjection::Orthographic; }
  void setOrthographic(bool on) {
    projection = on ? CameraProjection::Orthographic : CameraProjection::Perspective;
  }
  bool seesLayer(int layer) const {
    return layer >= 0 && layer < 32 && (cullingMask >> layer & 1u) != 0;
  }

  // World to view (camera looking along view -z, GL convention) and view to clip for a target of
  // the given aspect (width / height).
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;

  static void reflect(TypeBuilder<Camera>& b);

  // The world's main camera: the first active and enabled camera marked isMain, else the screen
  // camera drawn first (lowest depth). Null when there is neither.
  static Camera* main(const World& world);
};

}  // namespace engine
