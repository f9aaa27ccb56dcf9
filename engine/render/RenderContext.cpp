/*
 * Bundles the matrices, camera pose, target size and draw list of one pass, and turns texture and
 * material assets into GPU-ready ones. Both conversions run under guarded() and hand back a
 * default when loading fails.
 */
#include "engine/render/RenderContext.h"

#include "engine/core/Guard.h"
#include "engine/gfx/GpuContext.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"

namespace engine {

RenderContext::RenderContext(GpuContext& gpu, DrawList& list, const Camera* camera,
                             const Mat4& view, const Mat4& projection, int targetWidth,
                             int targetHeight)
    : gpu_(&gpu),
      list_(&list),
      camera_(camera),
      view_(view),
      projection_(projection),
      viewProjection_(projection * view),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight) {
  if (camera) {
    const Transform& t = camera->transform();
    cameraPosition_ = t.position();
    // Forward is the camera's local +z turned into world space; a rotation keeps its length at 1.
    Vec3 f = t.rotation().rotate({0, 0, 1});
    cameraForward_ = f;
  }
}

std::shared_ptr<GpuTexture> RenderContext::texture(Texture* texture) {
  if (!texture) return nullptr;
  std::shared_ptr<GpuTexture> out;
  // A texture the GPU refuses (beyond its maximum size, out of memory) draws as white rather
  // than taking the frame down.
  guarded("Upload texture", [&] { out = texture->gpu(*gpu_); });
  return out;
}

Material RenderContext::material(const MaterialAsset* material) {
  if (!material) return {};
  Material out;
  // out is assigned only once resolve() has finished, so a single failing texture gives the whole
  // default material, not a partly filled one.
  guarded("Resolve material", [&] { out = material->resolve(*gpu_); });
  return out;
}

}  // namespace engine
