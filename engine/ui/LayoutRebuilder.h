// The layout pass: every enabled layout group and content size fitter on active objects of the
// world, widths first, then heights. For each axis the groups gather sizes from the innermost
// out, then fitters and groups set sizes and positions from the outermost in. The event system
// runs it before hit tests and before drawing.
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

class World;
class Object;

class LayoutRebuilder {
 public:
  static void layoutAll(World& world);
  // The layouts at and under `root` only.
  static void layoutTree(Object& root);
  // An element's sizes along an axis as its parent's group sees them: its own group's totals
  // (when it has an enabled one) and its text's unwrapped size as the preferred size, whichever
  // is larger, overridden by an enabled LayoutElement's values that are set; the preferred size
  // is never below the minimum.
  static LayoutSizes sizesOf(const Object& element, int axis);
};

}  // namespace engine
