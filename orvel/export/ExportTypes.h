// Registers the component types of the export scene with the reflection registry.
#pragma once

namespace orvel {
void registerExportTypes();
}
