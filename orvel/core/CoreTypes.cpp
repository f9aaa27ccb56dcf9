/*
 * Ties component classes to the string names under which the engine's registry knows them.
 */
#include "orvel/core/CoreTypes.h"

#include "engine/scene/Register.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"

namespace orvel {

void registerCoreTypes() {
  // The name is a separate literal, so renaming the class does not change it.
  engine::registerComponent<ExportController>("ExportController");
  engine::registerComponent<ShowToast>("ShowToast");
  engine::registerComponent<ParticleData>("ParticleData");
  engine::registerComponent<FilterData>("FilterData");
  engine::registerComponent<MultipleImageManager>("MultipleImageManager");
  engine::registerComponent<LineRendererPositionUpdater>("LineRendererPositionUpdater");
}

}  // namespace orvel
