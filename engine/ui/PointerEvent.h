// What the event system tells the components it sends pointer, selection and text events to.
// Components take part by also deriving from the handler interfaces below; an event goes to the
// nearest object, from the one under the pointer up through its parents, with a component that
// handles it, and to every enabled handler component on that object.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;         // screen pixels, origin bottom-left
  Vec2 delta;            // since the pointer's previous event
  Vec2 pressPosition;    // where it went down
  Ref<Object> hit;       // the raycast target under the pointer now (null: none)
  Ref<Object> pressHit;  // the raycast target it went down on
  bool dragging = false;
  // A drag handler may clear this in onInitializePotentialDrag to start dragging on the first
  // move instead of after the event system's drag threshold (sliders do).
  bool useDragThreshold = true;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(PointerEvent& e) = 0;
};

// Sent to the object that took the pointer down, when the pointer goes up anywhere or a drag of
// something else starts.
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(PointerEvent& e) = 0;
};

// A press and release on the same handler, without a drag of something else in between.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(PointerEvent& e) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // On the press, before any movement.
  virtual void onInitializePotentialDrag(PointerEvent&) {}
  virtual void onBeginDrag(PointerEvent& e) = 0;
  virtual void onDrag(PointerEvent& e) = 0;
  virtual void onEndDrag(PointerEvent& e) = 0;
};

// The selected object holds the keyboard focus (input fields). A press selects the nearest
// selectable under it, or nothing.
class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void onSelect() = 0;
  virtual void onDeselect() = 0;
};

enum class TextKey { Backspace, Delete, Left, Right, Home, End, Enter, Escape };

// Typing, sent to the selected object.
class TextInputHandler {
 public:
  virtual ~TextInputHandler() = default;
  // UTF-8 text as the window or keyboard produced it (possibly several characters).
  virtual void onTextInput(const std::string& text) = 0;
  virtual void onKey(TextKey key) = 0;
};

}  // namespace engine
