/*
 * Shared arithmetic for layout groups: it picks the children that take part, turns the alignment
 * into a fraction per axis, and writes a child's size and position. The placing functions pin the
 * child to its parent's top-left corner, so positions count rightward and downward from there.
 */
#include "engine/ui/LayoutGroup.h"

#include "ComponentLookup.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

void RectPadding::reflect(TypeBuilder<RectPadding>& b) {
  b.field("left", &RectPadding::left)
      .field("right", &RectPadding::right)
      .field("top", &RectPadding::top)
      .field("bottom", &RectPadding::bottom);
}

void LayoutGroup::reflect(TypeBuilder<LayoutGroup>& b) {
  b.field("padding", &LayoutGroup::padding).field("childAlignment", &LayoutGroup::childAlignment);
}

std::vector<Object*> LayoutGroup::layoutChildren() const {
  std::vector<Object*> out;
  Object& self = object();
  for (std::size_t i = 0; i < self.childCount(); ++i) {
    Object* c = self.child(i);
    if (!c->activeInHierarchy() || !c->transform().isRect()) continue;
    auto* e = lookup::first<LayoutElement>(*c);
    // Only an enabled LayoutElement can take a child out of the layout.
    if (e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(c);
  }
  return out;
}

float LayoutGroup::alignmentOnAxis(int axis) const {
  // Reads the alignment as rows of three: value 5 gives 5 % 3 = 2, so 1.0 across, and 5 / 3 = 1,
  // so 0.5 down.
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::startOffset(int axis, float size) const {
  float required = size + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = axis == 0 ? transform().rectSize().x : transform().rectSize().y;
  // Negative when the block is too large, which pushes a centred block out on both sides. With 100
  // available, paddings of 10 and a size of 40, the surplus is 40 and a centred block starts at
  // 30.
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * alignmentOnAxis(axis);
}

void LayoutGroup::placeChild(Object& child, int axis, float pos, float size) {
  Transform& t = child.transform();
  t.setAnchorMin({0, 1});
  t.setAnchorMax({0, 1});
  Vec2 sd = t.sizeDelta();
  (axis == 0 ? sd.x : sd.y) = size;
  t.setSizeDelta(sd);
  // Must follow setSizeDelta, since the overload reads the size back to allow for the pivot.
  placeChild(child, axis, pos);
}

void LayoutGroup::placeChild(Object& child, int axis, float pos) {
  Transform& t = child.transform();
  t.setAnchorMin({0, 1});
  t.setAnchorMax({0, 1});
  Vec2 ap = t.anchoredPosition();
  Vec2 sd = t.sizeDelta();
  Vec2 pv = t.pivot();
  // The anchored position is that of the pivot, and y grows upward: pos 10, height 20 and pivot
  // 0.5 give -20.
  if (axis == 0)
    ap.x = pos + sd.x * pv.x;
  else
    ap.y = -pos - sd.y * (1 - pv.y);
  t.setAnchoredPosition(ap);
}

}  // namespace engine
