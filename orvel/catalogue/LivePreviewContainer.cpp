/*
 * Exposes the stage's slot and name label by field name, so a scene can fill in both references.
 */
#include "orvel/catalogue/LivePreviewContainer.h"

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace orvel {

void LivePreviewContainer::reflect(engine::TypeBuilder<LivePreviewContainer>& t) {
  t.field("ThemeParent", &LivePreviewContainer::ThemeParent)
      .field("_ThemeName", &LivePreviewContainer::_ThemeName);
}

}  // namespace orvel
