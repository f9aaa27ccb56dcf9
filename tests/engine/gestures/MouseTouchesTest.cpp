/*
 * Runs mouseTouches over lists of mouse inputs and checks the touches it makes up from them. A
 * plain drag gives one finger; with the pinch or rotate key held, there are two, one opposite the
 * other about the pivot. The drive helper carries the returned state from one input to the next,
 * and the touches of each step are then either compared with a table or passed to real
 * recognisers.
 */
#include <cmath>
#include <numbers>

#include "GestureFixture.h"
#include "engine/gestures/MouseTouches.h"
#include "engine/gestures/PanRecognizer.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/gestures/RotationRecognizer.h"

namespace engine::test {
namespace {

struct Fed {
  int id;
  TouchPhase phase;
  float x, y;
};

// Steps the mouse through `inputs`, keeping the state between calls as a window would.
std::vector<std::vector<Touch>> drive(const std::vector<MouseInput>& inputs) {
  // The state has to go back in with the next input, as touch ids and the last reported positions
  // carry over from step to step.
  MouseTouchState state;
  std::vector<std::vector<Touch>> out;
  for (const auto& in : inputs) {
    auto step = mouseTouches(state, in);
    state = step.state;
    out.push_back(step.touches);
  }
  return out;
}

void expectFed(const std::vector<Touch>& got, const std::vector<Fed>& want) {
  // A failed size check leaves this helper before the loop can index past the end of got; the
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].phase, want[i].phase);
    EXPECT_NEAR(got[i].position.x, want[i].x, 1e-3);
    EXPECT_NEAR(got[i].position.y, want[i].y, 1e-3);
  }
}

constexpr Vec2 kPivot{100, 100};
MouseInput at(float x, float y, bool down, bool pinch = false, bool rotate = false) {
  return {{x, y}, down, pinch, rotate, kPivot};
}

// Ids are not reused within a run: the drag is 1, the pair 2 and 3, and the drag after it 4. A
// finger that ends does so at its last reported place, so touch 1 ends at (30, 20) though the
// mouse is already at (200, 100). The second finger of the pair is the mouse mirrored about the
// pivot: 2 * 100 - 200 = 0.
TEST(MouseTouchesTest, DragsAndModeChangesEndAndBeginTouches) {
  auto fed = drive({at(10, 10, false), at(20, 20, true), at(30, 20, true), at(30, 20, true),
                    at(200, 100, true, true), at(200, 100, true, false), at(200, 100, false)});
  using P = TouchPhase;
  expectFed(fed[0], {});
  expectFed(fed[1], {{1, P::Began, 20, 20}});
  expectFed(fed[2], {{1, P::Moved, 30, 20}});
  expectFed(fed[3], {});  // no movement, nothing reported
  // The pinch key: the drag's finger ends, two fingers begin about the pivot.
  expectFed(fed[4], {{1, P::Ended, 30, 20}, {2, P::Began, 200, 100}, {3, P::Began, 0, 100}});
  expectFed(fed[5], {{2, P::Ended, 200, 100}, {3, P::Ended, 0, 100}, {4, P::Began, 200, 100}});
  expectFed(fed[6], {{4, P::Ended, 200, 100}});
}

TEST(MouseTouchesTest, KeysGivePurePinchPureRotationOrBoth) {
  // From (200, 100) to (300, 150) about (100, 100): the distance grows from 100 to 206.16
  // (scale 2.0616) and the angle turns by 26.565 degrees.
  const float scale = std::hypot(200.f, 50.f) / 100,
              degrees = static_cast<float>(std::atan2(50., 200.) * 180 / std::numbers::pi);
  struct Keys {
    bool pinch, rotate;
    float wantScale, wantDegrees;
  };
  // With one key, the other quantity is held at its starting value, so the expected scale is
  // exactly 1 or the expected turn exactly 0. The running checks below rely on those exact values.
  for (Keys k : {Keys{true, false, scale, 0}, Keys{false, true, 1, degrees},
                 Keys{true, true, scale, degrees}}) {
    SCOPED_TRACE(std::to_string(k.pinch) + std::to_string(k.rotate));
    PinchRecognizer pinch;
    RotationRecognizer rotation;
    PanRecognizer pan;
    for (auto& frame :
         drive({at(200, 100, true, k.pinch, k.rotate), at(250, 120, true, k.pinch, k.rotate),
                at(300, 150, true, k.pinch, k.rotate)})) {
      pinch.update(frame, 160);
      rotation.update(frame, 160);
      pan.update(frame, 160);
    }
    EXPECT_NEAR(pinch.scale(), k.wantScale, 1e-3);
    EXPECT_NEAR(rotation.rotation(), k.wantDegrees, 1e-2);
    EXPECT_EQ(pinch.running(), k.wantScale != 1);
    EXPECT_EQ(rotation.running(), k.wantDegrees != 0);
    EXPECT_FALSE(pan.running());  // the fingers' centre stays on the pivot
  }
}

// Mirroring a mouse that sits on the pivot would put both fingers on one point, with no distance
// or angle to measure from. The pair therefore begins apart, stays silent while the mouse rests,
// and goes to the true mirrored places, 130 and 70, once it moves.
TEST(MouseTouchesTest, AMouseOnThePivotStillGivesTwoSeparateFingers) {
  auto fed = drive({at(100, 100, true, true), at(100, 100, true, true), at(130, 100, true, true)});
  ASSERT_EQ(fed[0].size(), 2u);
  EXPECT_GT((fed[0][0].position - fed[0][1].position).length(), 1.f);
  EXPECT_TRUE(fed[1].empty());
  expectFed(fed[2], {{1, TouchPhase::Moved, 130, 100}, {2, TouchPhase::Moved, 70, 100}});
}

}  // namespace
}  // namespace engine::test
