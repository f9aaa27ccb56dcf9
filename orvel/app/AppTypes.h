// Registers the component types of orvel/app (launchers, demo) with the reflection registry.
#pragma once

namespace orvel {
void registerAppTypes();
}
