/*
 * Ties the catalogue's component classes to the names under which the engine knows them.
 */
#include "orvel/catalogue/CatalogueTypes.h"

#include "engine/scene/Register.h"
#include "orvel/catalogue/ApplyFastTransition.h"
#include "orvel/catalogue/FastTransitionRoots.h"
#include "orvel/catalogue/LivePreviewContainer.h"
#include "orvel/catalogue/LivePreviewCreator.h"
#include "orvel/catalogue/ThemeContainer.h"
#include "orvel/catalogue/TransitionLoader.h"

namespace orvel {

// Each name is a plain string separate from the C++ class, so renaming a class leaves its
// registered name unchanged, while editing a string changes what lookups by that name find.
void registerCatalogueTypes() {
  engine::registerComponent<Trelvo::TemplateData>("TemplateData");
  engine::registerComponent<Trelvo::TransitionData>("TransitionData");
  engine::registerComponent<Lumo::FastTransition::TransitionLoader>("TransitionLoader");
  engine::registerComponent<Lumo::FastTransition::ApplyFastTransition>("ApplyFastTransition");
  engine::registerComponent<LivePreviewCreator>("LivePreviewCreator");
  engine::registerComponent<LivePreviewContainer>("LivePreviewContainer");
  engine::registerComponent<ThemeContainer>("ThemeContainer");
}

}  // namespace orvel
