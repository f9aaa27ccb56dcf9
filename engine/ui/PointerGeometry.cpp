/*
 * Maps points between the screen and the local spaces of UI objects by chaining world matrices and
 * their inverses.
 */
#include "engine/ui/PointerGeometry.h"

#include <cmath>

#include "ComponentLookup.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Object.h"

namespace engine {

std::optional<Vec2> PointerGeometry::screenToLocal(const Object& object, Vec2 screenPixel) {
  Canvas* root = nullptr;
  // Does not stop at the first canvas found, so the outermost one wins.
  for (const Object* o = &object; o; o = o->parent())
    if (auto* c = lookup::first<Canvas>(*o)) root = c;
  Mat4 localToScreen = object.transform().worldMatrix();
  if (root) {
    auto screenFromCanvas = root->screenFromCanvas();
    if (!screenFromCanvas) return std::nullopt;
    // Read from right to left: object to world, world to root canvas, canvas to screen.
    localToScreen = *screenFromCanvas * root->transform().worldMatrix().inverse() * localToScreen;
  }
  Vec3 p = localToScreen.inverse().transformPoint({screenPixel.x, screenPixel.y, 0});
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return Vec2{p.x, p.y};
}

// Maps a point, translation included; to map a direction, subtract the mapped origin.
Vec2 PointerGeometry::localToLocal(const Object& from, const Object& to, Vec2 point) {
  Mat4 m = to.transform().worldMatrix().inverse() * from.transform().worldMatrix();
  Vec3 p = m.transformPoint({point.x, point.y, 0});
  return {p.x, p.y};
}

}  // namespace engine
