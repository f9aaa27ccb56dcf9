#include "orvel/export/ExportTypes.h"

#include "engine/scene/Register.h"

namespace orvel {

void registerExportTypes() {}

}  // namespace orvel
