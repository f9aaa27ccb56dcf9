/*
 * Compares each mouse reading with the state left by the previous call. While the finger count and
 * keys match, place() recomputes the positions and moved fingers report Moved; otherwise the old
 * fingers end and new ones begin. The returned state must go into the next call, since it holds
 * the ids and last positions.
 */
#include "engine/gestures/MouseTouches.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Fingers stay at least this far (pixels) from the pivot: two fingers never coincide, so their
// spread and angle stay measurable.
constexpr float kMinimumRadius = 1;

int wantedFingers(const MouseInput& in) {
  if (!in.buttonDown) return 0;
  return in.pinchKey || in.rotateKey ? 2 : 1;
}

std::array<Vec2, 2> place(const MouseTouchState& s, Vec2 mouse) {
  if (s.fingers == 1) return {mouse, mouse};
  // Angle and distance follow the mouse only under their own key, else they come from the state.
  // With pivot (100, 100), stored angle 0, only the pinch key and the mouse at (100, 150), the
  // fingers sit at (150, 100) and (50, 100).
  Vec2 off = mouse - s.pivot;
  float angle = s.rotate ? std::atan2(off.y, off.x) : s.angle;
  float radius = s.pinch ? std::max(kMinimumRadius, off.length()) : s.radius;
  Vec2 arm{radius * std::cos(angle), radius * std::sin(angle)};
  return {s.pivot + arm, s.pivot - arm};
}

}  // namespace

MouseTouchStep mouseTouches(const MouseTouchState& before, const MouseInput& now) {
  MouseTouchStep out{before, {}};
  MouseTouchState& s = out.state;
  const int wanted = wantedFingers(now);
  const bool sameMode =
      wanted == before.fingers &&
      (wanted < 2 || (now.pinchKey == before.pinch && now.rotateKey == before.rotate));
  if (sameMode) {
    if (s.fingers == 0) return out;
    auto at = place(s, now.position);
    for (int i = 0; i < s.fingers; ++i)
      if (!(at[i] == s.positions[i])) {
        out.touches.push_back({s.ids[i], TouchPhase::Moved, at[i], {}});
        s.positions[i] = at[i];
      }
    return out;
  }
  // Old fingers end where they were last reported, before new ones begin.
  for (int i = 0; i < before.fingers; ++i)
    out.touches.push_back({before.ids[i], TouchPhase::Ended, before.positions[i], {}});
  s.fingers = wanted;
  s.pinch = wanted == 2 && now.pinchKey;
  s.rotate = wanted == 2 && now.rotateKey;
  if (wanted == 2) {
    s.pivot = now.pivot;
    Vec2 off = now.position - now.pivot;
    s.radius = off.length();
    s.angle = s.radius > 0 ? std::atan2(off.y, off.x) : 0;
    if (s.radius < kMinimumRadius) s.radius = kMinimumRadius;
  }
  s.positions = place(s, now.position);
  for (int i = 0; i < wanted; ++i) {
    s.ids[i] = s.nextId++;
    out.touches.push_back({s.ids[i], TouchPhase::Began, s.positions[i], {}});
  }
  return out;
}

}  // namespace engine
