// Touches made from a mouse, for the desktop window: a drag with the button down is one finger;
// with the pinch key, the rotate key or both held it becomes two fingers placed symmetrically
// about a pivot (the window passes the screen centre), so pinch and rotation can be tried
// without a touch screen. A pure function: the window keeps the state between calls and feeds
// the touches it returns to TouchInput::feed.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/TouchInput.h"

namespace engine {

struct MouseInput {
  Vec2 position;  // screen pixels, origin bottom-left
  bool buttonDown = false;
  bool pinchKey = false;   // the two fingers move apart and together with the mouse's distance
  bool rotateKey = false;  // the two fingers turn with the mouse's angle about the pivot
  Vec2 pivot;              // centre of the two fingers
};

// What one call leaves for the next. Start from a default-made state.
struct MouseTouchState {
  int fingers = 0;  // touches down: 0, 1 or 2
  bool pinch = false, rotate = false;
  std::array<int, 2> ids{};
  int nextId = 1;
  Vec2 pivot;
  float angle = 0;   // radians, of the first finger about the pivot when two fingers began
  float radius = 0;  // pixels, likewise
  std::array<Vec2, 2> positions{};
};

struct MouseTouchStep {
  MouseTouchState state;
  std::vector<Touch> touches;  // id, phase and position of each event to feed, in order
};

// The touch events for the change from `before` to `now`. With both keys up the first finger is
// the mouse. With a key held the first finger starts at the mouse and the second opposite it
// through the pivot; the pinch key alone keeps their angle (a pure pinch), the rotate key alone
// keeps their distance (a pure rotation), both follow the mouse freely. Any change of mode (the
// button or a key) ends the touches down and begins the new ones under fresh ids, so no touch
// jumps. Nothing is reported for a finger that did not move.
MouseTouchStep mouseTouches(const MouseTouchState& before, const MouseInput& now);

}  // namespace engine
