/*
 * Registers the select button reference with the engine's type description under its own field
 * name.
 */
#include "orvel/catalogue/ThemeContainer.h"

#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Button.h"

namespace orvel {

void ThemeContainer::reflect(engine::TypeBuilder<ThemeContainer>& t) {
  t.field("_SelectThemeOrTransaction", &ThemeContainer::_SelectThemeOrTransaction);
}

}  // namespace orvel
