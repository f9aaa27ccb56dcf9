/*
 * Sends pointer clicks and calls by name through press(), which does nothing while the button is
 * not interactable.
 */
#include "engine/ui/Button.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

void Button::reflect(TypeBuilder<Button>& b) {
  b.field("onClick", &Button::onClick).method("press", &Button::press);
}

void Button::onPointerClick(PointerEvent&) { press(); }

void Button::press() {
  if (!isInteractable()) return;
  onClick.invoke();
}

}  // namespace engine
