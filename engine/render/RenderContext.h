// What a camera hands to everything it draws in one pass: where the pass looks from, the list to
// append triangles to, and how textures and materials become GPU resources. Valid only during
// the draw call it is given to.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"

namespace engine {

class Camera;
class GpuContext;
class GpuTexture;
class MaterialAsset;
class Texture;

class RenderContext {
 public:
  RenderContext(GpuContext& gpu, DrawList& list, const Camera* camera, const Mat4& view,
                const Mat4& projection, int targetWidth, int targetHeight);

  // Triangles go here in world units (the camera's view-projection is applied when submitted).
  // Leave the list's state as you need it: set texture, material and blend before each batch.
  DrawList& list() { return *list_; }
  GpuContext& gpu() { return *gpu_; }
  // Null for passes without a camera (overlay canvases on the screen).
  const Camera* camera() const { return camera_; }
  const Mat4& view() const { return view_; }
  const Mat4& projection() const { return projection_; }
  const Mat4& viewProjection() const { return viewProjection_; }
  // The camera's world position and forward direction (unit); origin and +z without a camera.
  Vec3 cameraPosition() const { return cameraPosition_; }
  Vec3 cameraForward() const { return cameraForward_; }
  // Pixels of the target being drawn.
  int targetWidth() const { return targetWidth_; }
  int targetHeight() const { return targetHeight_; }

  // The GPU texture of an asset, uploaded now if its pixels changed; null stays null (the
  // shaders then sample white).
  std::shared_ptr<GpuTexture> texture(Texture* texture);
  // A material asset as draw-list material (textures resolved); null: the default material.
  Material material(const MaterialAsset* material);

 private:
  GpuContext* gpu_;
  DrawList* list_;
  const Camera* camera_;
  Mat4 view_, projection_, viewProjection_;
  Vec3 cameraPosition_{}, cameraForward_{0, 0, 1};
  int targetWidth_, targetHeight_;
};

}  // namespace engine
