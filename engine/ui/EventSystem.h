// Pointer, selection and text events for the UI: each frame, in the input stage after the
// touches are read, the frame's touches become pointer down, up, click and drag events on the
// topmost raycast-target graphic under each pointer, and typed text goes to the selected object.
//
// It lays the UI out before a frame's touches (hits use the geometry as drawn) and in every
// render stage (construct it before the render system, so that pass runs first). Main thread
// only, except feedText and feedKey. It reads TouchInput::current(): one world at a time, as
// elsewhere in the engine.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/ui/PointerEvent.h"

namespace engine {

class World;
class TouchInput;

class EventSystem {
 public:
  explicit EventSystem(World& world);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The most recently made event system still alive, or null.
  static EventSystem* current();

  // Screen pixels a pointer moves from its press before a drag starts (handlers may waive it).
  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }

  // The object of the topmost raycast-target graphic under a screen pixel (origin bottom-left),
  // as last laid out; null when none. Inactive objects and disabled graphics are never hit.
  Object* raycast(Vec2 screenPixel) const;

  // The object holding the keyboard focus (null: none). Selecting sends onDeselect to the old
  // object's select handlers and onSelect to the new one's; a selection made from inside those
  // calls is ignored.
  Object* selected() const;
  void setSelected(Object* object);
  // Whether the selected object takes typed text (a window starts its text input on this).
  bool wantsTextInput() const;

  // Typing from the window or the keyboard, from any thread; delivered in the next input stage.
  void feedText(std::string utf8);
  void feedKey(TextKey key);

  // Lays out screen canvases and layout groups now (the event system does it in the render
  // stage, and in the input stage of frames with touches).
  void layoutNow();

 private:
  struct Pointer {
    PointerEvent event;
    Ref<Object> press;  // took the pointer down (down or click handler)
    Ref<Object> drag;   // the drag handler that may drag
    bool eligibleForClick = false;
  };
  struct Typed {
    bool isKey;
    TextKey key;
    std::string text;
  };

  void installInputHook();
  void inputStage();
  void pointerDown(Pointer& p);
  void pointerMoved(Pointer& p);
  void pointerUp(Pointer& p, bool canceled);
  void deliverTyping();

  World& world_;
  TouchInput* touches_ = nullptr;
  std::vector<int> hooks_;
  int inputGeneration_ = 0;
  float dragThreshold_ = 10;
  std::map<int, Pointer> pointers_;
  Ref<Object> selected_;
  bool selecting_ = false;
  std::mutex typedMutex_;
  std::vector<Typed> typed_;
};

}  // namespace engine
