// Registers the preview's component types (and the song component's) with the reflection registry.
#pragma once

namespace orvel {
void registerPreviewTypes();
}
