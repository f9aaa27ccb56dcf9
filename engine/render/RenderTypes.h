// Registers the render module's components (Camera, SpriteRenderer, Canvas, CanvasScaler, Image,
// RawImage, Text) and its asset loaders (Texture and Sprite from image files, Material and
// RenderTexture from JSON). Idempotent.
#pragma once

namespace engine {

void registerRenderTypes();

}  // namespace engine
