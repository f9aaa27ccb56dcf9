// Registers the effect catalogue's component types.
#pragma once

namespace orvel {
void registerCatalogueTypes();
}
