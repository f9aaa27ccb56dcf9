/*
 * Owns the process-wide glyph atlas and expands its one-byte field to RGBA when a draw asks for
 * the texture.
 */
#include "engine/textrender/TextAtlasTexture.h"

#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

TextAtlasTexture& TextAtlasTexture::shared() {
  static TextAtlasTexture s;
  return s;
}

TextAtlasTexture::TextAtlasTexture() : atlas_(GlyphAtlas::Options{.width = 1024, .height = 1024}) {}

Texture* TextAtlasTexture::upToDate(GpuContext& gpu) {
  const AtlasUpload up = atlas_.takeUpload();
  if (!texture_ || !up.empty() || !texture_->onGpu(gpu)) {
    const int w = atlas_.width(), h = atlas_.height();
    // Colour stays 255, so only alpha is written: field byte 2 lands at byte 11. The whole atlas
    // is refilled, however small the change.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    const auto field = atlas_.pixels();
    for (std::size_t i = 0; i < field.size(); ++i) rgba[i * 4 + 3] = field[i];
    if (!texture_) texture_ = std::make_shared<Texture>(w, h);
    texture_->setPixels(w, h, rgba);
  }
  return texture_.get();
}

}  // namespace engine
