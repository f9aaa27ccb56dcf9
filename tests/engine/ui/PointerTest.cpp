// Pointer routing on hand-built canvases: which graphic a press hits, when a drag starts and
// what it takes from a press, several pointers at once, handlers that change the scene, and
// the pointer-following widgets' geometry (slider directions, scroll inertia and elasticity).
#include <cmath>

#include "UiFixture.h"
#include "engine/scene/Register.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using namespace engine;
using namespace engine::test;

namespace {

Button* addButton(Object* o, int& clicks) {
  auto* b = o->addComponent<Button>();
  b->onClick.addListener([&clicks] { ++clicks; });
  return b;
}

struct PointerTest : UiFixture {};

TEST_F(PointerTest, TheTopmostTargetInDrawingOrderIsHit) {
  Object* low = makeCanvas(world, "Low", 0);
  Object* high = makeCanvas(world, "High", 5);
  Object* a = makeImage(world, high, "A", {0, 0}, {100, 100});
  Object* b = makeImage(world, high, "B", {40, 0}, {100, 100});  // later sibling: drawn over A
  Object* under = makeImage(world, low, "Under", {0, 0}, {400, 400});
  Object* ghost = makeImage(world, high, "Ghost", {0, 0}, {30, 30});
  ghost->getComponent<UiImage>()->raycastTarget = false;
  events.layoutNow();

  EXPECT_EQ(events.raycast(px({0, 0})), b);        // B over A, the ghost is no target
  EXPECT_EQ(events.raycast(px({-40, 0})), a);      // only A
  EXPECT_EQ(events.raycast(px({150, 0})), under);  // the lower canvas where the higher has nothing
  EXPECT_EQ(events.raycast(px({300, 0})), nullptr);
  b->getComponent<UiImage>()->setEnabled(false);
  EXPECT_EQ(events.raycast(px({0, 0})), a);
  a->setActive(false);
  EXPECT_EQ(events.raycast(px({0, 0})), under);
  high->getComponent<Canvas>()->sortingOrder = -1;  // now under "Low"
  a->setActive(true);
  events.layoutNow();
  EXPECT_EQ(events.raycast(px({-40, 0})), under);
}

TEST_F(PointerTest, HitsFollowRotationAndScale) {
  Object* c = makeCanvas(world);
  Object* bar = makeImage(world, c, "Bar", {0, 0}, {200, 20});
  bar->transform().setLocalEulerAngles({0, 0, 90});  // now 20 wide, 200 tall
  bar->transform().setLocalScale({1, 0.5f, 1});      // 10 wide after the turn
  events.layoutNow();
  EXPECT_EQ(events.raycast(px({0, 90})), bar);
  EXPECT_EQ(events.raycast(px({4, 0})), bar);
  EXPECT_EQ(events.raycast(px({8, 0})), nullptr);
  EXPECT_EQ(events.raycast(px({90, 0})), nullptr);
}

TEST_F(PointerTest, ADragPastTheThresholdTakesThePressFromTheButton) {
  Object* c = makeCanvas(world);
  Object* view = makeImage(world, c, "View", {0, 0}, {300, 300});
  Object* content = world.createObject("Content", view);
  content->transform().setSizeDelta({300, 900});
  auto* scroll = view->addComponent<ScrollRect>();
  scroll->content = content;
  scroll->movementType = ScrollMovement::Unrestricted;
  scroll->inertia = false;
  int clicks = 0;
  addButton(makeImage(world, content, "Item", {0, 0}, {100, 100}), clicks);
  float startY = content->transform().anchoredPosition().y;

  drag(px({0, 0}), px({0, 6}));  // under the 10-pixel threshold: a click, no scroll
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(content->transform().anchoredPosition().y, startY);

  // The content follows the pointer from where the drag started.
  press(px({0, 0}));
  move(px({0, 20}));
  move(px({0, 60}));
  release(px({0, 60}));
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(content->transform().anchoredPosition().y, startY + 40, 1e-3);

  events.setDragThreshold(100);
  drag(px({0, 0}), px({0, 40}));
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, PointersAreTrackedApart) {
  Object* c = makeCanvas(world);
  int left = 0, right = 0;
  addButton(makeImage(world, c, "L", {-200, 0}, {100, 100}), left);
  addButton(makeImage(world, c, "R", {200, 0}, {100, 100}), right);
  press(px({-200, 0}), 1);
  press(px({200, 0}), 2);
  release(px({200, 0}), 2);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 0);
  release(px({-200, 0}), 1);
  EXPECT_EQ(left, 1);
  // A canceled touch (the system took it) clicks nothing.
  press(px({-200, 0}), 3);
  touches.feed(3, TouchPhase::Canceled, px({-200, 0}));
  world.step();
  EXPECT_EQ(left, 1);
}

TEST_F(PointerTest, TouchesFedBeforeTheEventSystemsTouchInputExistedStillArriveInTheirFrame) {
  World w;
  EventSystem es(w);  // made before the touch input, as an embedding may do
  TouchInput ti(w);
  Object* c = makeCanvas(w);
  int clicks = 0;
  addButton(makeImage(w, c, "B", {0, 0}, {100, 100}), clicks);
  ti.feed(1, TouchPhase::Began, px({0, 0}));
  ti.feed(1, TouchPhase::Ended, px({0, 0}));
  w.step();
  EXPECT_EQ(clicks, 1);
  w.step();
  w.step();
  EXPECT_EQ(clicks, 1);  // a frame's touches are handled once
}

class Vanisher : public Component, public PointerDownHandler {
 public:
  void onPointerDown(PointerEvent&) override { object().setActive(false); }
};

TEST_F(PointerTest, HandlersMayDeactivateWhatWasPressed) {
  Object* c = makeCanvas(world);
  Object* b = makeImage(world, c, "B", {0, 0}, {100, 100});
  int clicks = 0;
  addButton(b, clicks);
  b->addComponent<Vanisher>();
  tap(px({0, 0}));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->activeSelf());
  b->setActive(true);
  press(px({0, 0}));
  world.destroy(b);
  world.step();
  release(px({0, 0}));
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, SlidersFollowThePointerInEachDirection) {
  struct Case {
    SliderDirection direction;
    Vec2 at;  // canvas units on a 200 x 200 slider centred at the origin
    float value;
  };
  const Case cases[] = {
      {SliderDirection::LeftToRight, {-50, 0}, 0.25f},
      {SliderDirection::RightToLeft, {-50, 0}, 0.75f},
      {SliderDirection::BottomToTop, {0, 60}, 0.8f},
      {SliderDirection::TopToBottom, {0, 60}, 0.2f},
  };
  Object* c = makeCanvas(world);
  for (const auto& k : cases) {
    Object* o = makeImage(world, c, "S", {0, 0}, {200, 200});
    auto* s = o->addComponent<Slider>();
    s->direction = k.direction;
    press(px(k.at));
    release(px(k.at));
    EXPECT_NEAR(s->value, k.value, 1e-5) << enumName(k.direction);
    world.destroy(o);
    world.step();
  }
}

TEST_F(PointerTest, GrabbingTheHandleKeepsItsOffset) {
  Object* c = makeCanvas(world);
  Object* o = makeImage(world, c, "S", {0, 0}, {200, 20});
  Object* area = world.createObject("Area", o);
  area->transform().setAnchorMin({0, 0});
  area->transform().setAnchorMax({1, 1});
  area->transform().setSizeDelta({0, 0});
  Object* handle = makeImage(world, area, "Handle", {0, 0}, {20, 0});
  auto* s = o->addComponent<Slider>();
  s->handleRect = handle;
  s->setValue(0.5f);
  press(px({6, 0}));  // on the handle, right of its centre: no jump
  EXPECT_FLOAT_EQ(s->value, 0.5f);
  move(px({56, 0}));
  release(px({56, 0}));
  EXPECT_NEAR(s->value, 0.75f, 1e-5);
}

TEST_F(PointerTest, AToggleGroupKeepsOneOn) {
  Object* c = makeCanvas(world);
  auto* group = world.createObject("Group", c)->addComponent<ToggleGroup>();
  std::vector<Toggle*> t;
  std::string log;
  for (int i = 0; i < 3; ++i) {
    Object* o = makeImage(world, c, "T", {-200.f + 200 * i, 0}, {100, 100});
    o->setActive(false);  // fields first, then enabled, as a document load does
    auto* toggle = o->addComponent<Toggle>();
    toggle->isOn = true;  // the second and third give way to the first on joining
    toggle->group = group;
    o->setActive(true);
    toggle->onValueChanged.addListener(
        [&log, i](bool on) { log += std::to_string(i) + (on ? "+" : "-"); });
    t.push_back(toggle);
  }
  tap(px({0, 0}));
  EXPECT_EQ(log, "0-1+");
  tap(px({0, 0}));  // the one on stays on
  EXPECT_TRUE(t[1]->isOn);
  t[2]->setIsOn(true);
  EXPECT_EQ(log, "0-1+1-2+");
  group->allowSwitchOff = true;
  tap(px({200, 0}));
  EXPECT_FALSE(group->anyOn());
  t[1]->object().setActive(false);  // leaves the group
  t[0]->setIsOn(true);
  t[1]->setIsOn(true);
  EXPECT_EQ(group->activeToggles(), std::vector<Toggle*>{t[0]});
}

struct ScrollFixture : UiFixture {
  Object* content = nullptr;
  ScrollRect* scroll = nullptr;
  void SetUp() override {
    Object* c = makeCanvas(world);
    Object* view = makeImage(world, c, "View", {0, 0}, {300, 300});
    content = world.createObject("Content", view);
    content->transform().setAnchorMin({0, 1});
    content->transform().setAnchorMax({1, 1});
    content->transform().setPivot({0.5f, 1});
    content->transform().setSizeDelta({0, 900});
    scroll = view->addComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
  }
  float y() const { return content->transform().anchoredPosition().y; }
};

TEST_F(ScrollFixture, AFlingKeepsMovingSlowsDownAndStaysInside) {
  scroll->movementType = ScrollMovement::Clamped;
  press(px({0, -100}));
  for (int i = 1; i <= 4; ++i) move(px({0, -100.f + 30 * i}));
  release(px({0, 20}));
  float atRelease = y();
  EXPECT_GT(scroll->velocity().y, 0);
  world.step();
  float after = y();
  EXPECT_GT(after, atRelease);
  for (int i = 0; i < 300; ++i) world.step();
  EXPECT_EQ(scroll->velocity().y, 0);
  EXPECT_LE(y(), 600 + 1e-3);
  EXPECT_GT(y(), after);

  // A document's nonsense deceleration stops the content instead of breaking its position.
  scroll->decelerationRate = -2;
  drag(px({0, 100}), px({0, -20}), 4);
  world.step();
  EXPECT_TRUE(std::isfinite(y()));
  EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(ScrollFixture, ElasticContentPulledPastTheEdgeResistsAndSpringsBack) {
  scroll->movementType = ScrollMovement::Elastic;
  scroll->inertia = false;
  drag(px({0, 0}), px({0, -200}), 4);  // down past the top edge
  float over = y();
  EXPECT_LT(over, 0);
  EXPECT_GT(over, -200);  // it followed less than the pointer
  for (int i = 0; i < 60; ++i) world.step();
  EXPECT_NEAR(y(), 0, 1e-3);
}

TEST_F(ScrollFixture, NormalizedPositionMovesTheContentAndReportsIt) {
  std::vector<Vec2> seen;
  scroll->onValueChanged.addListener([&](const Vec2& p) { seen.push_back(p); });
  scroll->setVerticalNormalizedPosition(0);
  EXPECT_NEAR(y(), 600, 1e-3);
  scroll->setVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(y(), 300, 1e-3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen.back().y, 0.5f, 1e-5);
}

}  // namespace
