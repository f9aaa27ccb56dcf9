// Registers the component types of orvel/core with the reflection registry.
#pragma once

namespace orvel {
void registerCoreTypes();
}
