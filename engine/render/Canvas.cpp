/*
 * Sizes a root screen canvas to its render target and flattens the objects under a canvas into one
 * drawing order. layout() stores the scale and the placement matrix that scaleFactor(),
 * placement() and pixelToCanvas() read later, so it has to run first for the current target size.
 * graphicsInOrder() walks the hierarchy depth first, sets sorted nested canvases aside in groups,
 * and appends those groups after everything else.
 */
#include "engine/render/Canvas.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

bool Canvas::isRootCanvas() const {
  for (Object* o = object().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Object* o = object().parent(); o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) root = c;
  return root;
}

void Canvas::layout(int targetWidth, int targetHeight) {
  // Nested and world-space canvases leave here with their transform, scale and placement
  // untouched.
  if (!isRootCanvas() || renderMode == CanvasRenderMode::WorldSpace) return;
  auto* scaler = getComponent<CanvasScaler>();
  float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  float s = scaler && scaler->enabled() ? scaler->scaleFor({w, h}) : 1.0f;
  scaleFactor_ = s;
  Transform& t = transform();
  t.setPivot({0.5f, 0.5f});
  // A 1920x1080 target at scale 2 gets a 960x540 rect, which the local scale below stretches back
  // over the whole target.
  t.setSizeDelta({w / s, h / s});
  t.setAnchoredPosition({w * 0.5f, h * 0.5f});
  t.setLocalRotation({});
  t.setLocalScale({s, s, 1});
  // Local (0, 0) is the rect's centre because of the pivot: in that example it lands on pixel
  // (960, 540), and (-480, -270) on pixel (0, 0).
  placement_ = Mat4::trs({w * 0.5f, h * 0.5f, 0}, {}, {s, s, 1});
}

Vec2 Canvas::pixelToCanvas(Vec2 pixel) const {
  Vec3 p = placement_.inverse().transformPoint({pixel.x, pixel.y, 0});
  return {p.x, p.y};
}

namespace {

struct Group {
  int order;
  std::vector<Graphic*> graphics;
};

// isStart marks the object the walk began at. Its own Canvas must not count as nested, or an
// overriding canvas would start collecting itself again without end.
void collect(Object& o, bool isStart, std::vector<Graphic*>& out, std::vector<Group>& groups) {
  if (!o.activeInHierarchy()) return;
  if (!isStart) {
    if (auto* nested = o.getComponent<Canvas>()) {
      // A disabled nested canvas hides what it holds, as its own canvas would.
      if (!nested->enabled()) return;
      if (nested->overrideSorting) {
        Group g{nested->sortingOrder, {}};
        // Overriding canvases further down become groups of their own beside this one, not part of
        // it, so each is sorted by its own order.
        std::vector<Group> inner;
        collect(o, true, g.graphics, inner);
        groups.push_back(std::move(g));
        for (auto& i : inner) groups.push_back(std::move(i));
        return;
      }
    }
  }
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (auto* g = dynamic_cast<Graphic*>(o.component(i)); g && g->enabled()) out.push_back(g);
  for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), false, out, groups);
}

}  // namespace

std::vector<Graphic*> Canvas::graphicsInOrder() const {
  std::vector<Graphic*> out;
  std::vector<Group> groups;
  collect(object(), true, out, groups);
  // Stable, so equal orders keep hierarchy order: 5, 1, 5 becomes 1, then the two 5s as found.
  // Even a negative order draws after the ungrouped graphics.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.order < b.order; });
  for (auto& g : groups) out.insert(out.end(), g.graphics.begin(), g.graphics.end());
  return out;
}

void Canvas::reflect(TypeBuilder<Canvas>& b) {
  b.field("renderMode", &Canvas::renderMode)
      .field("worldCamera", &Canvas::worldCamera)
      .field("planeDistance", &Canvas::planeDistance)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("overrideSorting", &Canvas::overrideSorting);
}

}  // namespace engine
