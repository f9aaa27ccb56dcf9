// A button: a click (press and release on it) runs its onClick event when it is interactable.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
 public:
  UiEvent<> onClick;

  void onPointerClick(PointerEvent& e) override;
  // Runs onClick as a click would (host messages and animation events call it by name).
  void press();

  static void reflect(TypeBuilder<Button>& b);
};

}  // namespace engine
