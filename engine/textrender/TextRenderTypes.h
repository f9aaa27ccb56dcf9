// Registers the text components ("TextMesh", and "TextMeshUi" under a canvas) and asset kinds
// ("Font", "TextMaterial") of engine/textrender. Safe to call more than once.
#pragma once

namespace engine {

void registerTextRenderTypes();

}  // namespace engine
