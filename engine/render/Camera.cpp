/*
 * Derives view and projection matrices from a camera's transform and lens fields, and picks a
 * world's main camera. Both matrices are computed anew at each call, so changed fields take effect
 * at once. Extreme lens values are limited only inside the calculation; the fields keep what was
 * set.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/render/RenderTexture.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace engine {

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Scale is fixed at one, so the object's own scale does not stretch the view.
  Mat4 cameraToWorld = Mat4::trs(t.position(), t.rotation(), Vec3::one());
  // The camera looks along its +z; GL view space looks along -z.
  Mat4 flip;
  flip.at(2, 2) = -1;
  return flip * cameraToWorld.inverse();
}

Mat4 Camera::projectionMatrix(float aspect) const {
  // Also catches NaN, as an empty 0 by 0 target would give.
  if (!(aspect > 0)) aspect = 1;
  if (orthographic()) {
    // An orthographic camera may see behind its plane (near below 0).
    float h = orthographicSize, w = orthographicSize * aspect;
    return Mat4::ortho(-w, w, -h, h, nearClipPlane, std::max(farClipPlane, nearClipPlane + 1e-3f));
  }
  float n = std::max(nearClipPlane, 1e-4f);
  // Keeps the depth range from being empty: near and far both 0 become 0.0001 and 0.0011.
  float f = std::max(farClipPlane, n + 1e-3f);
  return Mat4::perspective(std::clamp(fieldOfView, 0.01f, 179.0f), aspect, n, f);
}

void Camera::reflect(TypeBuilder<Camera>& b) {
  b.field("projection", &Camera::projection)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("cullingMask", &Camera::cullingMask)
      .field("depth", &Camera::depth)
      .field("targetTexture", &Camera::targetTexture)
      .field("viewportRect", &Camera::viewportRect)
      .field("isMain", &Camera::isMain);
}

Camera* Camera::main(const World& world) {
  Camera* screen = nullptr;
  for (Camera* c : world.findObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->isMain) return c;
    // The strict comparison keeps the camera found first when depths are equal.
    if (!c->targetTexture && (!screen || c->depth < screen->depth)) screen = c;
  }
  return screen;
}

}  // namespace engine
