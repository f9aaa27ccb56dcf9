#include "orvel/core/CoreTypes.h"

#include "engine/scene/Register.h"
#include "orvel/core/ExportController.h"

namespace orvel {

void registerCoreTypes() { engine::registerComponent<ExportController>("ExportController"); }

}  // namespace orvel
