/*
 * Flips a boolean, shows or hides its graphic, and defers to the group when there is one. Clicks
 * and setters meet in set(), while changes ordered by the group come in through setIsOnFromGroup,
 * which doesn't call the group back.
 */
#include "engine/ui/Toggle.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

void Toggle::reflect(TypeBuilder<Toggle>& b) {
  b.field("isOn", &Toggle::isOn)
      .field("graphic", &Toggle::graphic)
      .field("group", &Toggle::group)
      .field("onValueChanged", &Toggle::onValueChanged)
      .method("setIsOn", &Toggle::setIsOn)
      .method("setIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);
}

void Toggle::setIsOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::set(bool on, bool notify) {
  ToggleGroup* g = group.get();
  // Group rules apply only while both the group and this toggle are active and enabled.
  bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
  if (grouped && !on && isOn && !g->allowSwitchOff) return;  // one must stay on
  if (on == isOn) return;
  isOn = on;
  showState();
  // The others go off, with their own events, before this toggle's event runs, even when notify is
  // false.
  if (grouped && on) g->turnedOn(*this);
  if (notify) onValueChanged.invoke(on);
}

void Toggle::setIsOnFromGroup(bool on) {
  if (on == isOn) return;
  isOn = on;
  showState();
  onValueChanged.invoke(on);
}

void Toggle::onEnable() {
  ToggleGroup* g = group.get();
  if (!g) return;
  // A second toggle on when joining gives way to the one already on.
  if (isOn && g->anyOn()) {
    isOn = false;
    showState();
  }
  g->add(*this);
}

void Toggle::onDisable() {
  Selectable::onDisable();
  if (ToggleGroup* g = group.get()) g->remove(*this);
}

void Toggle::onPointerClick(PointerEvent&) {
  if (isInteractable()) setIsOn(!isOn);
}

void Toggle::showState() {
  if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

}  // namespace engine
