// A toggle: a click flips its value when interactable; every change of the value (by a click or
// by code) runs onValueChanged with the new value. Its graphic (a check mark) is shown while on.
// In a toggle group, turning it on turns the group's others off; the last one on stays on unless
// the group allows switching off.
#pragma once

#include "engine/render/Graphic.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;
  Ref<ToggleGroup> group;
  UiEvent<bool> onValueChanged;

  // Runs onValueChanged when the value changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  // The group's: a change that skips the group's rules.
  void setIsOnFromGroup(bool on);

  void onPointerClick(PointerEvent& e) override;
  void awake() override { showState(); }
  void onEnable() override;
  void onDisable() override;

  static void reflect(TypeBuilder<Toggle>& b);

 private:
  void set(bool on, bool notify);
  void showState();
};

}  // namespace engine
