/*
 * Binds each UI component class to the name it is registered under, in one call for the whole
 * module. Where a second template argument is given, it names the base class.
 */
#include "engine/ui/UiTypes.h"

#include "engine/scene/Register.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

void registerUiTypes() {
  // Bases are listed before the types that name them: Selectable precedes the widgets built on it,
  // and LayoutGroup precedes LinearLayoutGroup, which precedes the horizontal and vertical groups.
  // Keep that order when adding a type.
  registerComponent<Selectable>("Selectable");
  registerComponent<Button, Selectable>("Button");
  registerComponent<Toggle, Selectable>("Toggle");
  registerComponent<ToggleGroup>("ToggleGroup");
  registerComponent<Slider, Selectable>("Slider");
  registerComponent<InputField, Selectable>("InputField");
  registerComponent<ScrollRect>("ScrollRect");
  registerComponent<LayoutElement>("LayoutElement");
  registerComponent<ContentSizeFitter>("ContentSizeFitter");
  registerComponent<LayoutGroup>("LayoutGroup");
  registerComponent<LinearLayoutGroup, LayoutGroup>("LinearLayoutGroup");
  registerComponent<HorizontalLayoutGroup, LinearLayoutGroup>("HorizontalLayoutGroup");
  registerComponent<VerticalLayoutGroup, LinearLayoutGroup>("VerticalLayoutGroup");
}

}  // namespace engine
