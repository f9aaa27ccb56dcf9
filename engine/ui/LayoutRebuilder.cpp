/*
 * Runs the layout pass and answers what size an element asks for. Active groups and fitters are
 * gathered into one entry per object and sorted by depth; each axis is then calculated from the
 * deepest entry up and applied from the shallowest down. Width is finished before height starts,
 * so heights can depend on the new widths. sizesOf reads the totals a group stored in calculate,
 * so for a grouped element it must come after that call.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ComponentLookup.h"
#include "engine/core/Guard.h"
#include "engine/render/UiText.h"
#include "engine/scene/World.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

namespace {

struct Controlled {
  Object* object;
  int depth;
  std::vector<ContentSizeFitter*> fitters;
  std::vector<LayoutGroup*> groups;
};

int depthOf(const Object& o) {
  int d = 0;
  // Counts up to the topmost ancestor, even when the pass covers only a subtree.
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

void run(std::vector<LayoutGroup*> groups, std::vector<ContentSizeFitter*> fitters) {
  std::vector<Controlled> list;
  std::unordered_map<Object*, std::size_t> index;
  auto entry = [&](Object& o) -> Controlled& {
    // The map keeps positions because the vector may move its elements as it grows; a returned
    // reference lasts only until the next call. Sorting makes the positions stale, so entry is not
    // used after it.
    auto [it, added] = index.try_emplace(&o, list.size());
    if (added) list.push_back({&o, depthOf(o), {}, {}});
    return list[it->second];
  };
  for (auto* g : groups)
    if (g->isActiveAndEnabled() && g->transform().isRect()) entry(g->object()).groups.push_back(g);
  for (auto* f : fitters)
    if (f->isActiveAndEnabled() && f->transform().isRect()) entry(f->object()).fitters.push_back(f);
  if (list.empty()) return;
  // Parents before children; siblings keep their order.
  std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.depth < b.depth; });
  for (int axis = 0; axis < 2; ++axis) {
    // Deepest first, so that a parent's calculate finds its children's totals for this axis ready.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      for (auto* g : it->groups) guarded("Layout failed: ", [&] { g->calculate(axis); });
    for (auto& c : list) {
      // Fitters go before groups on the same object, so arrange divides up the rect as the fitter
      // left it.
      for (auto* f : c.fitters) guarded("Layout failed: ", [&] { f->fit(axis); });
      for (auto* g : c.groups) guarded("Layout failed: ", [&] { g->arrange(axis); });
    }
  }
}

}  // namespace

void LayoutRebuilder::layoutAll(World& world) {
  run(world.findObjectsOfType<LayoutGroup>(), world.findObjectsOfType<ContentSizeFitter>());
}

void LayoutRebuilder::layoutTree(Object& root) {
  run(root.getComponentsInChildren<LayoutGroup>(),
      root.getComponentsInChildren<ContentSizeFitter>());
}

LayoutSizes LayoutRebuilder::sizesOf(const Object& element, int axis) {
  LayoutSizes s;
  LayoutElement* e = nullptr;
  bool grouped = false;
  for (std::size_t i = 0; i < element.componentCount(); ++i) {
    Component* c = element.component(i);
    if (auto* g = lookup::as<LayoutGroup>(c); g && !grouped && g->isActiveAndEnabled()) {
      s.min = std::max(s.min, g->totals(axis).min);
      s.preferred = std::max(s.preferred, g->totals(axis).preferred);
      s.flexible = std::max(s.flexible, g->totals(axis).flexible);
      grouped = true;
    } else if (auto* t = lookup::as<UiText>(c); t && t->isActiveAndEnabled()) {
      // A text asks for its unwrapped size.
      Vec2 p = t->preferredSize();
      // Text raises only the preferred size; by itself it leaves the minimum at 0, so a group may
      // squeeze it.
      s.preferred = std::max(s.preferred, axis == 0 ? p.x : p.y);
    } else if (auto* le = lookup::as<LayoutElement>(c); le && !e) {
      e = le;
    }
  }
  // Applied after the loop, so the overrides win whatever the component order. A negative value
  // means unset while 0 counts: a group minimum of 50 with minWidth 0 ends up as 0.
  if (e && e->isActiveAndEnabled()) {
    float mn = axis == 0 ? e->minWidth : e->minHeight;
    float pr = axis == 0 ? e->preferredWidth : e->preferredHeight;
    float fl = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (mn >= 0) s.min = mn;
    if (pr >= 0) s.preferred = pr;
    if (fl >= 0) s.flexible = fl;
  }
  s.preferred = std::max(s.min, s.preferred);
  return s;
}

}  // namespace engine
