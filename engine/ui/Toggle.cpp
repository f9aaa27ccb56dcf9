#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::reflect(TypeBuilder<Toggle>& b) {
  b.field("isOn", &Toggle::isOn)
      .field("graphic", &Toggle::graphic)
      .field("onValueChanged", &Toggle::onValueChanged)
      .method("setIsOn", &Toggle::setIsOn)
      .method("setIsOnWithoutNotify", &Toggle::setIsOnWithoutNotify);
}

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  showState();
  onValueChanged.invoke(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn = on;
  showState();
}

void Toggle::onPointerClick(PointerEvent&) {
  if (isInteractable()) setIsOn(!isOn);
}

void Toggle::showState() {
  if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

}  // namespace engine
