/*
 * Keeps the pressed state: a press counts only if the widget is interactable at that moment, and a
 * release always clears it.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

void Selectable::reflect(TypeBuilder<Selectable>& b) {
  b.field("interactable", &Selectable::interactable)
      .method("setInteractable", &Selectable::setInteractable);
}

void Selectable::onPointerDown(PointerEvent&) { pressed_ = isInteractable(); }

void Selectable::onPointerUp(PointerEvent&) { pressed_ = false; }

}  // namespace engine
