// Where a screen point falls on a UI object: screen pixels to the object's rect space through
// its root canvas, as that canvas is drawn on the screen. Widgets that follow the pointer
// (sliders, scroll views) read positions through this; hit tests use the graphics' own check.
#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {

class Object;

class PointerGeometry {
 public:
  // The point in `object`'s local rect space (the units of Transform::rect(), y up), or nullopt
  // when the object is not under a screen canvas (world-space canvases are not pointed at) or
  // its transform cannot be inverted. Objects under no canvas take screen pixels as world units.
  static std::optional<Vec2> screenToLocal(const Object& object, Vec2 screenPixel);
  // Local rect space of `from` to that of `to` (both in one world).
  static Vec2 localToLocal(const Object& from, const Object& to, Vec2 point);
};

}  // namespace engine
