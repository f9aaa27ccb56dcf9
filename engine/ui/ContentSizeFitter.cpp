/*
 * Sets an object's width or height, one axis per call, from the sizes LayoutRebuilder measures for
 * it.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/LayoutRebuilder.h"

namespace engine {

void ContentSizeFitter::reflect(TypeBuilder<ContentSizeFitter>& b) {
  b.field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .field("verticalFit", &ContentSizeFitter::verticalFit);
}

void ContentSizeFitter::fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  LayoutSizes s = LayoutRebuilder::sizesOf(object(), axis);
  Transform& t = transform();
  // Starts from the current size so the other axis is kept: 80 by 30 with a preferred width of 120
  // becomes 120 by 30.
  Vec2 size = t.rectSize();
  (axis == 0 ? size.x : size.y) = mode == FitMode::MinSize ? s.min : s.preferred;
  t.setRectSize(size);
}

}  // namespace engine
