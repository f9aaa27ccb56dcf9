/*
 * Feeds hand-written touch frames to the pan, pinch and rotation recognisers and compares the
 * events that come out with expected lists. Each table case sets the touch range and start
 * threshold on a new recogniser, plays its frames through run and checks the result with
 * expectEvents. The deltas lambdas tell run which values to record for a kind of gesture. Later
 * tests cover turns beyond a full circle, gestures that must not set each other off, and listeners
 * that misbehave.
 */
#include <cmath>
#include <numbers>
#include <utility>

#include "GestureFixture.h"
#include "engine/gestures/PanRecognizer.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/gestures/RotationRecognizer.h"

namespace engine::test {
namespace {

constexpr auto B = GestureState::Began;
constexpr auto C = GestureState::Changed;
constexpr auto E = GestureState::Ended;
constexpr auto X = GestureState::Canceled;

// Frames count from 0, so an event at frame 1 comes with the second list of touches. The first
// field is false for a recognised event and true for a completed one.
Event rec(GestureState s, int frame, float a, float b = 0) { return {false, s, a, b, frame}; }
Event done(GestureState s, int frame) { return {true, s, 0, 0, frame}; }

struct Case {
  const char* name;
  int minimum, maximum;
  float start;  // start distance (cm) or angle (degrees)
  float dpi;
  // One entry is one update; an empty entry is a frame in which no touch reports anything.
  std::vector<Frame> frames;
  std::vector<Event> want;
};

// Pan fills both values of the pair; pinch and rotation have a single delta and leave the second
// at 0.
auto panDeltas = [](PanRecognizer& r) {
  return std::pair{r.deltaTranslation().x, r.deltaTranslation().y};
};
auto pinchDeltas = [](PinchRecognizer& r) { return std::pair{r.deltaScale(), 0.f}; };
auto rotationDeltas = [](RotationRecognizer& r) { return std::pair{r.deltaRotation(), 0.f}; };

// Travel is that of the centre of the followed touches. In the joining case, finger 2 moves 10
// pixels while finger 1 rests, so the centre moves 5; when finger 1 lifts, the centre is measured
// afresh, so there is no jump, and the next 10 pixel move counts in full. After a cancel the
// remaining finger starts from 140: at 170 it has gone 30, short of 31.5, and at 180 it reports
// all 40.
TEST(PanRecognizerTest, DragsAndTouchCounts) {
  // 0.5 cm at 160 dpi is 31.5 pixels; at 320 dpi, 63.
  const std::vector<Case> cases = {
      {"one finger below the start distance",
       1,
       2,
       0.5f,
       160,
       {{down(1, 100, 100)}, {move(1, 120, 100)}, {move(1, 130, 100)}, {up(1, 130, 100)}},
       {}},
      {"one finger past the start distance: the first event holds all the travel",
       1,
       2,
       0.5f,
       160,
       {{down(1, 100, 100)},
        {move(1, 120, 100)},
        {move(1, 140, 100)},
        {move(1, 150, 110)},
        {},
        {up(1, 150, 110)}},
       {rec(B, 2, 40, 0), rec(C, 3, 10, 10), done(E, 5)}},
      {"the same drag on a denser screen stays below",
       1,
       2,
       0.5f,
       320,
       {{down(1, 100, 100)}, {move(1, 120, 100)}, {move(1, 140, 100)}, {up(1, 140, 100)}},
       {}},
      {"moved and lifted in one frame",
       1,
       1,
       0.5f,
       160,
       {{down(1, 100, 100)}, {move(1, 140, 100)}, {up(1, 160, 100)}},
       {rec(B, 1, 40, 0), rec(C, 2, 20, 0), done(E, 2)}},
      {"down and moved reported in one frame; a tap gives nothing",
       1,
       1,
       0.5f,
       160,
       {{down(1, 100, 100), move(1, 105, 100)},
        {move(1, 140, 100)},
        {up(1, 140, 100)},
        {down(2, 10, 10), up(2, 90, 10)}},
       {rec(B, 1, 35, 0), done(E, 2)}},
      {"a second finger joins and the first lifts without the centre jumping",
       1,
       2,
       0.5f,
       160,
       {{down(1, 100, 100)},
        {move(1, 140, 100)},
        {down(2, 300, 300)},
        {move(2, 310, 300)},
        {up(1, 140, 100)},
        {move(2, 320, 300)},
        {up(2, 320, 300)}},
       {rec(B, 1, 40, 0), rec(C, 3, 5, 0), rec(C, 5, 10, 0), done(E, 6)}},
      {"limited to one touch, a second is ignored for its whole life",
       1,
       1,
       0.5f,
       160,
       {{down(1, 100, 100)},
        {down(2, 300, 300)},
        {move(2, 400, 300)},
        {move(1, 140, 100)},
        {move(2, 500, 300)},
        {up(2, 500, 300)},
        {move(1, 150, 100)},
        {up(1, 150, 100)}},
       {rec(B, 3, 40, 0), rec(C, 6, 10, 0), done(E, 7)}},
      {"two touches needed: one finger never pans",
       2,
       2,
       0.5f,
       160,
       {{down(1, 100, 100)},
        {move(1, 200, 100)},
        {down(2, 300, 100)},
        {move(1, 240, 100), move(2, 340, 100)},
        {up(2, 340, 100)}},
       {rec(B, 3, 40, 0), done(E, 4)}},
      {"a canceled touch cancels; the finger left starts over",
       1,
       2,
       0.5f,
       160,
       {{down(1, 100, 100), down(2, 200, 100)},
        {move(1, 140, 100), move(2, 240, 100)},
        {cancel(2, 240, 100)},
        {move(1, 170, 100)},
        {move(1, 180, 100)}},
       {rec(B, 1, 40, 0), done(X, 2), rec(B, 4, 40, 0)}},
      {"a touch reported down again lost its end: the gesture is canceled",
       1,
       1,
       0.5f,
       160,
       {{down(1, 100, 100)}, {move(1, 140, 100)}, {down(1, 500, 500)}, {move(1, 510, 500)}},
       {rec(B, 1, 40, 0), done(X, 2)}},
  };
  // The recogniser is made anew inside the loop, so touches or a running gesture from one case
  // cannot reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanRecognizer pan;
    pan.setTouchRange(c.minimum, c.maximum);
    pan.setStartDistance(c.start);
    expectEvents(run(pan, c.frames, panDeltas, c.dpi), c.want);
  }
}

// Spread is the touches' distance from their centre, and deltaScale is the change in total scale
// since the gesture's start, not a ratio to the previous frame. Spreads of 50, 100 and 150 give
// scales 1, 2 and 3, so both deltas are 1; 50, 25 and 12.5 give -0.5 and -0.25. After the cancel,
// the new pair starts at spread 100: 105 is too small a change, and 110 gives 0.1.
TEST(PinchRecognizerTest, InOutAndEnds) {
  // Touches 100 apart: spread 50. 0.1 cm at 160 dpi is 6.3 pixels of spread.
  const std::vector<Case> cases = {
      {"pinch out: spread doubles, then grows by half again",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100), down(2, 200, 100)},
        {move(1, 50, 100), move(2, 250, 100)},
        {move(1, 0, 100), move(2, 300, 100)},
        {up(1, 0, 100)},
        {up(2, 300, 100)}},
       {rec(B, 1, 1), rec(C, 2, 1), done(E, 3)}},
      {"pinch in: halved, then halved again",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100), down(2, 200, 100)},
        {move(1, 125, 100), move(2, 175, 100)},
        {move(1, 137.5f, 100), move(2, 162.5f, 100)},
        {up(2, 162.5f, 100), up(1, 137.5f, 100)}},
       {rec(B, 1, -0.5f), rec(C, 2, -0.25f), done(E, 3)}},
      {"a change below the start distance gives nothing",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100), down(2, 200, 100)},
        {move(1, 97, 100), move(2, 203, 100)},
        {up(1, 97, 100)}},
       {}},
      {"one finger alone never pinches",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100)}, {move(1, 300, 300)}, {up(1, 300, 300)}},
       {}},
      {"canceled; the new pair must pass the start distance again",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100), down(2, 200, 100)},
        {move(1, 50, 100), move(2, 250, 100)},
        {cancel(1, 50, 100)},
        {down(3, 50, 100)},
        {move(3, 40, 100)},
        {move(3, 30, 100)}},
       {rec(B, 1, 1), done(X, 2), rec(B, 5, 0.1f)}},
      {"three touches: the third is ignored",
       2,
       2,
       0.1f,
       160,
       {{down(1, 100, 100), down(2, 200, 100), down(3, 150, 150)},
        {move(3, 150, 900)},
        {move(1, 50, 100), move(2, 250, 100)}},
       {rec(B, 2, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinchRecognizer pinch;
    pinch.setTouchRange(c.minimum, c.maximum);
    // In centimetres, and compared with the change in spread, not with the travel of a single
    // finger: moving both fingers 3 pixels apart changes the spread by 3.
    pinch.setStartDistance(c.start);
    expectEvents(run(pinch, c.frames, pinchDeltas, c.dpi), c.want);
  }
}

// Two touches 50 pixels either side of (150, 100), the first at `degrees` (counter-clockwise
// from the right).
Frame turned(float degrees, TouchPhase phase = TouchPhase::Moved) {
  double a = degrees * std::numbers::pi / 180;
  Vec2 arm{static_cast<float>(50 * std::cos(a)), static_cast<float>(50 * std::sin(a))};
  Vec2 c{150, 100};
  // The fingers stay opposite each other at a fixed distance, so the centre and the spread do not
  // change and the angle alone varies.
  return {{1, phase, c + arm, {}}, {2, phase, c - arm, {}}};
}

// The first event holds the whole turn since the touches went down: 1 degree is below the start
// angle of 2, and 2.5 is then reported in full. Going from 170 to 190 degrees crosses the point
// where a measured angle jumps from 180 to -180; the raw difference of -340 has to be read as +20.
TEST(RotationRecognizerTest, ClockwiseAndCounterClockwise) {
  const auto downs = turned(0, TouchPhase::Began);
  const std::vector<Case> cases = {
      {"counter-clockwise is positive",
       2,
       2,
       2,
       160,
       {downs, turned(15), turned(30), turned(30, TouchPhase::Ended)},
       {rec(B, 1, 15), rec(C, 2, 15), done(E, 3)}},
      {"clockwise is negative",
       2,
       2,
       2,
       160,
       {downs, turned(-15), turned(-30)},
       {rec(B, 1, -15), rec(C, 2, -15)}},
      {"small turns add up to the start angle",
       2,
       2,
       2,
       160,
       {downs, turned(1), turned(2.5f), turned(3)},
       {rec(B, 2, 2.5f), rec(C, 3, 0.5f)}},
      {"turns past half a circle keep their direction",
       2,
       2,
       2,
       160,
       {downs, turned(170), turned(190), turned(270)},
       {rec(B, 1, 170), rec(C, 2, 20), rec(C, 3, 80)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RotationRecognizer rotation;
    rotation.setTouchRange(c.minimum, c.maximum);
    // The start value of a case is in degrees here, so the screen density does not change it.
    rotation.setStartAngle(c.start);
    expectEvents(run(rotation, c.frames, rotationDeltas, c.dpi), c.want);
  }
}

TEST(RotationRecognizerTest, TotalFollowsTheTurnsAcrossAFullCircle) {
  RotationRecognizer rotation;
  rotation.update(turned(0, TouchPhase::Began), 160);
  float sum = 0;
  rotation.onRecognized([&](GestureRecognizer&) { sum += rotation.deltaRotation(); });
  // The last step is 390, since 420 is past the limit. Each step turns 30 degrees, well under half
  // a circle, so its direction is clear.
  for (int d = 30; d <= 400; d += 30) rotation.update(turned(static_cast<float>(d)), 160);
  // The total goes on to 390 instead of wrapping to 30, and the deltas add up to the same figure.
  EXPECT_NEAR(rotation.rotation(), 390, 1e-3);
  EXPECT_NEAR(sum, 390, 1e-3);
}

// A one-finger drag never rotates or scales, and a two-finger turn or pinch never pans or
// crosses into the other two-finger gesture.
TEST(GestureRecognizerTest, EachGestureLeavesTheOthersSilent) {
  const std::vector<Frame> drag = {{down(1, 100, 100)}, {move(1, 300, 250)}, {move(1, 500, 100)}};
  const std::vector<Frame> turn = {turned(0, TouchPhase::Began), turned(40), turned(80)};
  // The fingers go from 100 to 200 and then to 50 pixels apart, level and about the same centre,
  // so neither the centre nor the angle changes.
  const std::vector<Frame> spread = {{down(1, 100, 100), down(2, 200, 100)},
                                     {move(1, 50, 100), move(2, 250, 100)},
                                     {move(1, 125, 100), move(2, 175, 100)}};
  struct Silent {
    const char* name;
    const std::vector<Frame>& frames;
    // True marks a recogniser that must give no events. The one marked false is the gesture the
    // frames do perform, and it is not run.
    bool pan, pinch, rotation;
  };
  for (const Silent& s :
       {Silent{"drag", drag, false, true, true}, Silent{"turn", turn, true, true, false},
        Silent{"spread", spread, true, false, true}}) {
    SCOPED_TRACE(s.name);
    PanRecognizer pan;
    PinchRecognizer pinch;
    RotationRecognizer rotation;
    if (s.pan) {
      EXPECT_TRUE(run(pan, s.frames, panDeltas).empty());
    }
    if (s.pinch) {
      EXPECT_TRUE(run(pinch, s.frames, pinchDeltas).empty());
    }
    if (s.rotation) {
      EXPECT_TRUE(run(rotation, s.frames, rotationDeltas).empty());
    }
  }
}

TEST(GestureRecognizerTest, ListenersMayRemoveThemselvesAndFailuresStayInside) {
  PanRecognizer pan;
  // With no start distance, both moves below give an event.
  pan.setStartDistance(0);
  int calls = 0, id = 0;
  // The listener holds id by reference, because the value is assigned only after onRecognized
  // returns. It removes itself while the listeners are being called, which must not disturb those
  // after it.
  id = pan.onRecognized([&](GestureRecognizer& r) {
    ++calls;
    r.removeListener(id);
  });
  // Throws on both events. The exception must not leave update, nor keep the listener added after
  // it from being called.
  pan.onRecognized([](GestureRecognizer&) { throw std::runtime_error("listener broke"); });
  int later = 0;
  pan.onRecognized([&](GestureRecognizer&) { ++later; });
  pan.update({down(1, 0, 0)}, 160);
  pan.update({move(1, 5, 0)}, 160);
  pan.update({move(1, 9, 0)}, 160);
  EXPECT_EQ(calls, 1);
  // Two events reached the last listener, while the first one heard just the one before it removed
  // itself.
  EXPECT_EQ(later, 2);
}

}  // namespace
}  // namespace engine::test
