// The base of interactive widgets (buttons, toggles, sliders, input fields): the interactable
// flag and the pressed state. A widget that is not interactable still catches the pointer (its
// graphic is hit) but does nothing, so it blocks what lies under it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/ui/PointerEvent.h"

namespace engine {

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool interactable = true;

  // Interactable, enabled and on an active object.
  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
  void setInteractable(bool on) { interactable = on; }
  // A pointer went down on it and is not yet up (and no drag of something else took it).
  bool isPressed() const { return pressed_ && isInteractable(); }

  void onPointerDown(PointerEvent& e) override;
  void onPointerUp(PointerEvent& e) override;
  void onDisable() override { pressed_ = false; }

  static void reflect(TypeBuilder<Selectable>& b);

 private:
  bool pressed_ = false;
};

}  // namespace engine
