// Registers the text components ("TextMesh") and asset kinds ("Font", "TextMaterial") of
// engine/textrender. Safe to call more than once.
#pragma once

namespace engine {

void registerTextRenderTypes();

}  // namespace engine
