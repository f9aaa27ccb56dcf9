/*
 * Feeds touches into a World frame by frame and checks which recognisers a GestureSystem runs,
 * with what travel, and when it stops running them. TouchInput and GestureSystem are both built on
 * the same World; a test feeds touches, and the next world.step() carries them to the registered
 * recognisers, whose listeners fire inside that step. PanLog collects those events with their
 * frame numbers. The last test takes the same path through a loaded document, where a component
 * owns the recogniser and calls methods by name.
 */
#include <cmath>
#include <memory>
#include <optional>

#include "GestureFixture.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/GestureTypes.h"
#include "engine/gestures/PanGesture.h"
#include "engine/gestures/PanRecognizer.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

namespace engine::test {
namespace {

// Recognised events of a pan, with the frame they came in.
struct PanLog {
  std::shared_ptr<PanRecognizer> pan = std::make_shared<PanRecognizer>();
  std::vector<std::pair<std::uint64_t, Vec2>> events;
  // The listener keeps this and a reference to the world, so a PanLog must stay where it was built
  // and the world must live as long as events can come. The delta is read inside the callback,
  // while it still belongs to the event being reported.
  explicit PanLog(World& w) {
    pan->onRecognized([this, &w](GestureRecognizer&) {
      events.push_back({w.frameCount(), pan->deltaTranslation()});
    });
  }
};

TEST(GestureSystemTest, RecognisersSeeEachFramesTouchesInThatFrameWhicheverWasMadeFirst) {
  for (bool systemFirst : {true, false}) {
    SCOPED_TRACE(systemFirst ? "gesture system made first" : "touch input made first");
    World world;
    // Two optionals let the system be built on either side of the touch input while both stay in
    // the loop's scope.
    std::optional<GestureSystem> early;
    if (systemFirst) early.emplace(world);
    TouchInput touches(world);
    std::optional<GestureSystem> late;
    if (!systemFirst) late.emplace(world);
    GestureSystem& gestures = systemFirst ? *early : *late;
    PanLog log(world);
    gestures.add(log.pan);
    gestures.add(log.pan);  // once only

    touches.feed(1, TouchPhase::Began, {100, 100});
    world.step();
    touches.feed(1, TouchPhase::Moved, {140, 100});
    world.step();
    const std::uint64_t moved = world.frameCount();
    world.step();  // nothing moves: no event, and the frame is not seen twice
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, moved);
    EXPECT_NEAR(log.events[0].second.x, 40, 1e-4);
  }
}

TEST(GestureSystemTest, DotsPerInchScaleTheStartDistance) {
  World world;
  TouchInput touches(world);
  GestureSystem gestures(world);
  EXPECT_EQ(gestures.dotsPerInch(), 160);
  gestures.setDotsPerInch(320);
  // Zero, negative, NaN and infinite values are ignored, so the last valid setting of 320 stays in
  // force.
  for (float bad : {0.f, -5.f, NAN, INFINITY}) gestures.setDotsPerInch(bad);
  EXPECT_EQ(gestures.dotsPerInch(), 320);
  PanLog log(world);
  gestures.add(log.pan);
  touches.feed(1, TouchPhase::Began, {100, 100});
  world.step();
  touches.feed(1, TouchPhase::Moved, {150, 100});  // 0.4 cm at 320 dpi
  world.step();
  EXPECT_TRUE(log.events.empty());
  touches.feed(1, TouchPhase::Moved, {165, 100});  // 0.52 cm
  world.step();
  ASSERT_EQ(log.events.size(), 1u);
  // The first event carries the whole 65 pixels since the finger went down, not just the 15 of the
  // last frame.
  EXPECT_NEAR(log.events[0].second.x, 65, 1e-4);
}

TEST(GestureSystemTest, ARecogniserRemovedByAListenerIsNotRunAgainAndForgetsItsTouches) {
  World world;
  TouchInput touches(world);
  GestureSystem gestures(world);
  auto first = std::make_shared<PanRecognizer>();
  auto second = std::make_shared<PanRecognizer>();
  int secondEvents = 0;
  // The first recogniser was added first, so this runs while the system is still walking its list,
  // with the second one's turn yet to come. The same 100 pixel move would have made the second
  // fire too.
  first->onRecognized([&](GestureRecognizer&) { gestures.remove(second.get()); });
  second->onRecognized([&](GestureRecognizer&) { ++secondEvents; });
  gestures.add(first);
  gestures.add(second);
  touches.feed(1, TouchPhase::Began, {0, 0});
  world.step();
  // Shows that the second recogniser did hold the touch, so the zero count at the end comes from
  // the removal.
  EXPECT_EQ(second->touchCount(), 1);
  touches.feed(1, TouchPhase::Moved, {100, 0});
  world.step();
  EXPECT_EQ(gestures.size(), 1u);
  EXPECT_EQ(secondEvents, 0);
  EXPECT_EQ(second->touchCount(), 0);
}

TEST(GestureSystemTest, ARecogniserAddedAgainFollowsOnlyTouchesThatGoDownFromThen) {
  World world;
  TouchInput touches(world);
  GestureSystem gestures(world);
  PanLog log(world);
  // With room for one touch, a touch left over from before the removal would fill the only slot
  // and touch 3 would be ignored.
  log.pan->setTouchRange(1, 1);
  // PanLog's own listener was added earlier and logs the event before this one removes the
  // recogniser. It fires again on the second drag.
  log.pan->onRecognized([&](GestureRecognizer& r) { gestures.remove(&r); });  // mid-update
  gestures.add(log.pan);
  touches.feed(1, TouchPhase::Began, {0, 0});
  world.step();
  touches.feed(1, TouchPhase::Moved, {40, 0});
  touches.feed(2, TouchPhase::Began, {300, 0});  // goes down in the frame it is removed
  world.step();
  touches.feed(2, TouchPhase::Ended, {300, 0});  // unseen: it is not registered
  touches.feed(1, TouchPhase::Ended, {40, 0});
  world.step();
  gestures.add(log.pan);
  touches.feed(3, TouchPhase::Began, {0, 100});
  world.step();
  touches.feed(3, TouchPhase::Moved, {50, 100});
  world.step();
  // One event is the 40 pixel drag before the removal, the other the 50 pixel drag of touch 3.
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_NEAR(log.events[1].second.x, 50, 1e-4);
}

// Receives a document's gesture calls and reads the deltas from the gesture component.
class PanReceiver : public Component {
 public:
  std::vector<Vec2> moves;
  int ends = 0;
  // Needs a PanGesture on the same object, since the call itself brings no delta.
  void moved() { moves.push_back(getComponent<PanGesture>()->deltaTranslation()); }
  void ended() { ++ends; }
  // These names are what the document's onRecognized and onCompleted strings refer to.
  static void reflect(TypeBuilder<PanReceiver>& b) {
    b.method("moved", &PanReceiver::moved).method("ended", &PanReceiver::ended);
  }
};

TEST(GestureComponentTest, ADocumentsPanCallsMethodsOnItsObjectAndACopyHasItsOwnRecogniser) {
  // Both registrations come before the document is built, because it names these component types.
  registerGestureTypes();
  registerComponent<PanReceiver>("PanReceiver");
  World world;
  TouchInput touches(world);
  GestureSystem gestures(world);
  auto roots = DocumentLoader::buildFromText(R"({
    "format": "orvel.document", "version": 1,
    "objects": [{"name": "Sticker", "components": [
      {"type": "PanGesture", "fields": {"minimumTouches": 1, "maximumTouches": 1, "startDistance": 0.25,
                                        "onRecognized": "moved", "onCompleted": "ended"}},
      {"type": "PanReceiver"}]}]})",
                                             "gesture.json", nullptr);
  Object* original = world.adopt(std::move(roots.at(0)));
  // The copy's gesture must call the receiver on the copy, not the one on the original; the checks
  // on both receivers below show this.
  Object* copy = world.instantiate(*original);
  EXPECT_EQ(gestures.size(), 2u);
  auto& pan = original->getComponent<PanGesture>()->pan();
  EXPECT_EQ(pan.maximumTouches(), 1);
  EXPECT_NEAR(pan.startDistance(), 0.25f, 1e-6);

  touches.feed(1, TouchPhase::Began, {0, 0});
  world.step();
  touches.feed(1, TouchPhase::Moved, {10, 0});  // short of 0.25 cm (15.7 pixels)
  world.step();
  // The travel is now about 20.6 pixels, past 15.7, so both pans start and report (20, 5).
  touches.feed(1, TouchPhase::Moved, {20, 5});
  world.step();
  // The copy's pan is running at this point. It leaves before the finger lifts, so its ended
  // method is not called and its count stays 0.
  copy->setActive(false);  // leaves the gesture system
  EXPECT_EQ(gestures.size(), 1u);
  touches.feed(1, TouchPhase::Ended, {20, 5});
  world.step();

  for (auto [o, ends] : {std::pair{original, 1}, std::pair{copy, 0}}) {
    auto* r = o->getComponent<PanReceiver>();
    ASSERT_EQ(r->moves.size(), 1u);
    EXPECT_NEAR(r->moves[0].x, 20, 1e-4);
    EXPECT_NEAR(r->moves[0].y, 5, 1e-4);
    EXPECT_EQ(r->ends, ends);
  }
  world.destroyImmediate(original);
  EXPECT_EQ(gestures.size(), 0u);
}

}  // namespace
}  // namespace engine::test
