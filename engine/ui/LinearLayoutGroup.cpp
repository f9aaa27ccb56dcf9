/*
 * Lines children up along one axis and fits each to the rect on the other. calculate adds up the
 * children's sizes along the line, or takes the largest across it, and stores the result in
 * totals_. arrange uses those totals to decide how far the children grow from minimum to preferred
 * and how the surplus is shared, so it must follow calculate for the same axis, with the same
 * children and settings.
 */
#include "engine/ui/LinearLayoutGroup.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/LayoutRebuilder.h"

namespace engine {

namespace {
// Below `lo` gives `lo`, else above `hi` gives `hi` (a minimum wins over a smaller maximum).
float clampLow(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

void LinearLayoutGroup::reflect(TypeBuilder<LinearLayoutGroup>& b) {
  b.field("spacing", &LinearLayoutGroup::spacing)
      .field("childControlWidth", &LinearLayoutGroup::childControlWidth)
      .field("childControlHeight", &LinearLayoutGroup::childControlHeight)
      .field("childForceExpandWidth", &LinearLayoutGroup::childForceExpandWidth)
      .field("childForceExpandHeight", &LinearLayoutGroup::childForceExpandHeight)
      .field("reverseArrangement", &LinearLayoutGroup::reverseArrangement);
}

std::vector<Object*> LinearLayoutGroup::orderedChildren() const {
  auto list = layoutChildren();
  if (reverseArrangement) std::reverse(list.begin(), list.end());
  return list;
}

LayoutSizes LinearLayoutGroup::childSizes(Object& child, int axis) const {
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes s;
  // An uncontrolled child's present size serves as both minimum and preferred, so the group
  // reserves at least that much for it.
  if (!control) {
    Vec2 sd = child.transform().sizeDelta();
    s.min = s.preferred = axis == 0 ? sd.x : sd.y;
  } else {
    s = LayoutRebuilder::sizesOf(child, axis);
  }
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

void LinearLayoutGroup::calculate(int axis) {
  const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  // For a column, axis 0 gives true != false, so widths are across and heights are along the line.
  const bool across = vertical_ != (axis == 1);  // the axis the children are not lined up on
  LayoutSizes t{pad, pad, 0};
  auto children = orderedChildren();
  for (Object* c : children) {
    LayoutSizes s = childSizes(*c, axis);
    if (across) {
      t.min = std::max(t.min, s.min + pad);
      t.preferred = std::max(t.preferred, s.preferred + pad);
      t.flexible = std::max(t.flexible, s.flexible);
    } else {
      t.min += s.min + spacing;
      t.preferred += s.preferred + spacing;
      t.flexible += s.flexible;
    }
  }
  // The loop adds a gap after every child, one too many: three children of 20 with spacing 5 make
  // 75, corrected to 70. An empty group has no gap to take back and keeps just its padding.
  if (!across && !children.empty()) {
    t.min -= spacing;
    t.preferred -= spacing;
  }
  t.preferred = std::max(t.min, t.preferred);
  totals_[axis] = t;
}

void LinearLayoutGroup::arrange(int axis) {
  const Vec2 rs = transform().rectSize();
  const float size = axis == 0 ? rs.x : rs.y;
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  const bool across = vertical_ != (axis == 1);
  const float align = alignmentOnAxis(axis);
  auto children = orderedChildren();
  auto childSize = [&](Object& c) {
    Vec2 sd = c.transform().sizeDelta();
    return axis == 0 ? sd.x : sd.y;
  };

  if (across) {
    const float inner = size - pad;
    for (Object* c : children) {
      LayoutSizes s = childSizes(*c, axis);
      // A flexible child fills the inner space, others stop at their preferred size: with size 100
      // and padding 20, a child preferring 50 gets 80 or 50. A minimum of 90 would win over both
      // and overrun the padding.
      float space = clampLow(inner, s.min, s.flexible > 0 ? size : s.preferred);
      float start = startOffset(axis, space);
      // An uncontrolled child keeps its size and is aligned within its space: a width of 50 in a
      // space of 80, centred, moves 15 further in.
      if (control)
        placeChild(*c, axis, start, space);
      else
        placeChild(*c, axis, start + (space - childSize(*c)) * align);
    }
    return;
  }

  const LayoutSizes& t = totals_[axis];
  float pos = axis == 0 ? padding.left : padding.top;
  float perFlexible = 0;
  const float surplus = size - t.preferred;
  if (surplus > 0) {
    // With nothing flexible, the whole block shifts by the alignment; pad is taken off because
    // startOffset adds it again. Otherwise the surplus is split by flexibility: 60 over a total of
    // 3 gives 20 per unit.
    if (t.flexible == 0)
      pos = startOffset(axis, t.preferred - pad);
    else
      perFlexible = surplus / t.flexible;
  }
  float minToPreferred = 0;
  // The check avoids dividing by zero. Totals of 100 and 200 in a rect of 150 give 0.5, so each
  // child gets halfway to its preferred size. Below the total minimum it is 0, and the children
  // overrun the rect.
  if (t.min != t.preferred)
    minToPreferred = std::clamp((size - t.min) / (t.preferred - t.min), 0.0f, 1.0f);
  for (Object* c : children) {
    LayoutSizes s = childSizes(*c, axis);
    float cell = lerp(s.min, s.preferred, minToPreferred) + s.flexible * perFlexible;
    if (control)
      placeChild(*c, axis, pos, cell);
    else
      placeChild(*c, axis, pos + (cell - childSize(*c)) * align);
    pos += cell + spacing;
  }
}

}  // namespace engine
