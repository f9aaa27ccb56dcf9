// A toggle: a click flips its value when interactable; every change of the value (by a click or
// by code) runs onValueChanged with the new value. Its graphic (a check mark) is shown while on.
#pragma once

#include "engine/render/Graphic.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  // Runs onValueChanged when the value changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);

  void onPointerClick(PointerEvent& e) override;
  void awake() override { showState(); }

  static void reflect(TypeBuilder<Toggle>& b);

 private:
  void showState();
};

}  // namespace engine
