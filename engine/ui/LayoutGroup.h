// The base of layout groups: components that place and size their object's active rect
// children (those not ignoring layout) inside its rect less the padding, and report the sizes
// they need to the layout above them. Layouts run as one pass over the world (LayoutRebuilder),
// width first then height; sizes are gathered from the innermost group out, then set from the
// outermost in.
#pragma once

#include <vector>

#include "engine/render/UiText.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

// Where children sit in the group's rect when they do not fill it: the nine anchors of a text.
using ChildAlignment = TextAnchor;

// Canvas units.
struct RectPadding {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  static void reflect(TypeBuilder<RectPadding>& b);
};

// One axis of an element's layout sizes.
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

class LayoutGroup : public Component {
 public:
  RectPadding padding;
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;

  // Axis 0: width, 1: height. calculate() gathers this group's own sizes from its children
  // (whose groups were calculated first); arrange() then sets the children along the axis.
  virtual void calculate(int axis) = 0;
  virtual void arrange(int axis) = 0;
  // Valid after calculate(axis) in the current pass.
  const LayoutSizes& totals(int axis) const { return totals_[axis]; }

  // The children this group lays out, in order.
  std::vector<Object*> layoutChildren() const;

  static void reflect(TypeBuilder<LayoutGroup>& b);

 protected:
  // 0 start (left / top) .. 1 end along the axis.
  float alignmentOnAxis(int axis) const;
  // Where a block of `size` (padding not included) starts along the axis.
  float startOffset(int axis, float size) const;
  // Places a child from the group's top-left corner: `pos` along the axis (down for height).
  static void placeChild(Object& child, int axis, float pos, float size);
  static void placeChild(Object& child, int axis, float pos);
  LayoutSizes totals_[2];
};

}  // namespace engine
