#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ComponentLookup.h"
#include "engine/core/Guard.h"
#include "engine/input/TouchInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/LayoutRebuilder.h"

namespace engine {

namespace {

EventSystem* gCurrent = nullptr;

// The nearest object from `start` up with an enabled component of handler type H.
template <typename H>
Object* handlerObject(Object* start) {
  for (Object* o = start; o; o = o->parent())
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->component(i);
      if (dynamic_cast<H*>(c) && c->isActiveAndEnabled()) return o;
    }
  return nullptr;
}

// Calls `f` on every handler of type H on `target` (enabled ones unless `all`). A handler may
// destroy or deactivate things: each component is re-read through its ref first.
template <typename H, typename F>
void send(Object* target, const char* what, F f, bool all = false) {
  if (!target) return;
  std::vector<Ref<Component>> list;
  for (std::size_t i = 0; i < target->componentCount(); ++i)
    if (dynamic_cast<H*>(target->component(i))) list.emplace_back(target->component(i));
  for (auto& ref : list) {
    Component* c = ref.get();
    if (!c || (!all && !c->isActiveAndEnabled())) continue;
    guarded(what, [&] { f(*dynamic_cast<H*>(c)); });
  }
}

bool live(const Ref<Object>& r) { return r && r->activeInHierarchy(); }

}  // namespace

EventSystem::EventSystem(World& world) : world_(world) {
  touches_ = TouchInput::current();
  installInputHook();
  hooks_.push_back(world_.addStageHook(Stage::Render, [this] { layoutNow(); }));
  gCurrent = this;
}

EventSystem::~EventSystem() {
  for (int id : hooks_) world_.removeStageHook(id);
  if (gCurrent == this) gCurrent = nullptr;
}

EventSystem* EventSystem::current() { return gCurrent; }

void EventSystem::installInputHook() {
  int generation = ++inputGeneration_;
  hooks_.push_back(world_.addStageHook(Stage::Input, [this, generation] {
    if (generation == inputGeneration_) inputStage();
  }));
}

void EventSystem::inputStage() {
  // Stage hooks run in the order they were added, so a TouchInput made after this event system
  // would hand over its touches after our hook. Our hook is then added again behind it and the
  // old one turns inert (removing a hook while its stage runs would skip the next hook).
  if (TouchInput* now = TouchInput::current(); now != touches_) {
    touches_ = now;
    installInputHook();
    return;  // the new hook runs later in this stage
  }
  // Hits need the geometry as drawn; frames without touches leave it to the render stage pass.
  if (touches_ && !touches_->touches().empty()) layoutNow();
  if (selected_ && !live(selected_)) setSelected(nullptr);
  if (touches_) {
    for (const Touch& t : touches_->touches()) {
      auto it = pointers_.find(t.id);
      if (t.phase == TouchPhase::Began) {
        if (it != pointers_.end()) pointerUp(it->second, true);  // its end was lost
        Pointer& p = pointers_[t.id];
        p = Pointer{};
        p.event.pointerId = t.id;
        p.event.position = p.event.pressPosition = t.position;
        pointerDown(p);
        continue;
      }
      if (it == pointers_.end()) continue;  // went down before we were listening
      Pointer& p = it->second;
      p.event.delta = t.position - p.event.position;
      p.event.position = t.position;
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        pointerUp(p, t.phase == TouchPhase::Canceled);
        pointers_.erase(t.id);
      } else {
        pointerMoved(p);
      }
    }
  }
  deliverTyping();
}

namespace {
// Drawn over everything on the screen: overlays, and camera canvases without a live camera.
bool onScreenOverlay(const Canvas& c) {
  if (c.renderMode == CanvasRenderMode::ScreenSpaceOverlay) return true;
  return c.renderMode == CanvasRenderMode::ScreenSpaceCamera &&
         (!c.worldCamera || !c.worldCamera->isActiveAndEnabled());
}
}  // namespace

void EventSystem::layoutNow() {
  // Without a render system nothing places the screen canvases; place the overlays as it would
  // draw them, so pointers work headless and in tests without a GPU.
  const bool drawn = RenderSystem::current() != nullptr;
  for (Canvas* c : lookup::collect<Canvas>(world_))
    if (c->isActiveAndEnabled() && c->isRootCanvas() && onScreenOverlay(*c))
      guarded("Canvas layout failed: ", [&] {
        c->layout(Screen::width(), Screen::height());
        if (!drawn) c->setScreenFromCanvas(c->placement());
      });
  guarded("UI layout failed: ", [&] { LayoutRebuilder::layoutAll(world_); });
}

Object* EventSystem::raycast(Vec2 screenPixel) const {
  struct Entry {
    std::tuple<int, float, int, std::size_t> key;  // drawn later = larger
    Canvas* canvas;
  };
  std::vector<Entry> canvases;
  std::size_t index = 0;
  for (Canvas* c : lookup::collect<Canvas>(world_)) {
    ++index;
    if (!c->isActiveAndEnabled() || !c->isRootCanvas() ||
        c->renderMode == CanvasRenderMode::WorldSpace)
      continue;
    Camera* cam = onScreenOverlay(*c) ? nullptr : c->worldCamera.get();
    int pass = cam ? 0 : 1;  // camera canvases lie under overlays
    canvases.push_back({{pass, cam ? cam->depth : 0.0f, c->sortingOrder, index}, c});
  }
  std::sort(canvases.begin(), canvases.end(),
            [](const Entry& a, const Entry& b) { return a.key > b.key; });
  for (const Entry& e : canvases) {
    auto graphics = e.canvas->graphicsInOrder();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
      Graphic* g = *it;
      if (g->raycastTarget && g->isActiveAndEnabled() && g->containsScreenPoint(screenPixel))
        return &g->object();
    }
  }
  return nullptr;
}

void EventSystem::pointerDown(Pointer& p) {
  PointerEvent& e = p.event;
  e.hit = raycast(e.position);
  e.pressHit = e.hit;
  Object* hit = e.hit.get();

  Object* selectable = handlerObject<SelectHandler>(hit);
  if (selectable != selected()) setSelected(selectable);

  hit = e.hit.get();  // selection handlers may have changed the scene
  Object* down = handlerObject<PointerDownHandler>(hit);
  if (down)
    send<PointerDownHandler>(down,
                             "Pointer down handler failed: ", [&](auto& h) { h.onPointerDown(e); });
  // A click handler without a down handler still takes the press.
  Object* press = down ? down : handlerObject<PointerClickHandler>(e.hit.get());
  p.press = press;
  p.eligibleForClick = press != nullptr;

  Object* drag = handlerObject<DragHandler>(e.hit.get());
  p.drag = drag;
  if (drag) {
    e.useDragThreshold = true;
    send<DragHandler>(drag,
                      "Drag handler failed: ", [&](auto& h) { h.onInitializePotentialDrag(e); });
  }
}

void EventSystem::pointerMoved(Pointer& p) {
  PointerEvent& e = p.event;
  if (e.delta.x == 0 && e.delta.y == 0) return;
  e.hit = raycast(e.position);
  Object* drag = p.drag.get();
  if (!drag) return;
  if (!e.dragging) {
    Vec2 d = e.position - e.pressPosition;
    if (e.useDragThreshold && std::hypot(d.x, d.y) < dragThreshold_) return;
    e.dragging = true;
    send<DragHandler>(drag, "Begin drag handler failed: ", [&](auto& h) { h.onBeginDrag(e); });
    // Dragging something else ends the press: no click on release.
    if (Object* press = p.press.get(); press && press != p.drag.get()) {
      send<PointerUpHandler>(press,
                             "Pointer up handler failed: ", [&](auto& h) { h.onPointerUp(e); });
      p.press = nullptr;
      p.eligibleForClick = false;
    }
  }
  if (Object* d = p.drag.get())
    send<DragHandler>(d, "Drag handler failed: ", [&](auto& h) { h.onDrag(e); });
}

void EventSystem::pointerUp(Pointer& p, bool canceled) {
  PointerEvent& e = p.event;
  e.hit = raycast(e.position);
  if (Object* press = p.press.get()) {
    send<PointerUpHandler>(press,
                           "Pointer up handler failed: ", [&](auto& h) { h.onPointerUp(e); });
    // A click needs the release over the same click handler that took the press.
    Object* clickHere = handlerObject<PointerClickHandler>(e.hit.get());
    if (!canceled && p.eligibleForClick && live(p.press) && clickHere == p.press.get())
      send<PointerClickHandler>(clickHere,
                                "Click handler failed: ", [&](auto& h) { h.onPointerClick(e); });
  }
  if (e.dragging)
    if (Object* d = p.drag.get())
      send<DragHandler>(d, "End drag handler failed: ", [&](auto& h) { h.onEndDrag(e); });
  e.dragging = false;
  p.press = nullptr;
  p.drag = nullptr;
}

Object* EventSystem::selected() const { return selected_.get(); }

void EventSystem::setSelected(Object* object) {
  if (selecting_ || object == selected_.get()) return;
  selecting_ = true;
  Object* old = selected_.get();
  selected_ = object;
  // Every handler hears the deselect, even one being disabled right now.
  send<SelectHandler>(
      old, "Deselect handler failed: ", [](auto& h) { h.onDeselect(); }, true);
  if (Object* now = selected_.get())
    send<SelectHandler>(now, "Select handler failed: ", [](auto& h) { h.onSelect(); });
  selecting_ = false;
}

bool EventSystem::wantsTextInput() const {
  Object* s = selected_.get();
  return s && handlerObject<TextInputHandler>(s) == s;
}

void EventSystem::feedText(std::string utf8) {
  std::lock_guard lock(typedMutex_);
  typed_.push_back({false, TextKey::Enter, std::move(utf8)});
}

void EventSystem::feedKey(TextKey key) {
  std::lock_guard lock(typedMutex_);
  typed_.push_back({true, key, {}});
}

void EventSystem::deliverTyping() {
  std::vector<Typed> batch;
  {
    std::lock_guard lock(typedMutex_);
    batch.swap(typed_);
  }
  for (auto& t : batch) {
    Object* s = selected_.get();
    if (!s) continue;  // typing with nothing focused goes nowhere
    if (t.isKey)
      send<TextInputHandler>(s, "Key handler failed: ", [&](auto& h) { h.onKey(t.key); });
    else
      send<TextInputHandler>(
          s, "Text input handler failed: ", [&](auto& h) { h.onTextInput(t.text); });
  }
}

}  // namespace engine
