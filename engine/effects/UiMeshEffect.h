// The base of effects that change the vertices of a UI graphic on the same object (gradient,
// tone): mesh modifiers the canvas runs for each mesh the graphic adds, in the graphic's rect
// space, before the vertices are placed in the pass; `rect` is the graphic's Transform::rect().
// Effects of one object run in component order.
#pragma once

#include <span>

#include "engine/render/Graphic.h"
#include "engine/scene/Transform.h"

namespace engine {

class UiMeshEffect : public GraphicMeshModifier {
 public:
  // Runs the enabled effects of `object` over the vertices, in component order.
  static void applyAll(const Object& object, std::span<UiVertex> vertices, const Rect& rect);
};

}  // namespace engine
