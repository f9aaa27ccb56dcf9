// Private to engine/textrender: the one glyph atlas of every text mesh, and the texture that
// carries its distance field (in alpha) to the GPU. Main thread only.
#pragma once

#include <memory>

#include "engine/text/GlyphAtlas.h"

namespace engine {

class GpuContext;
class Texture;

class TextAtlasTexture {
 public:
  static TextAtlasTexture& shared();

  GlyphAtlas& atlas() { return atlas_; }
  // The texture with every glyph packed so far; re-filled only when the atlas changed or the
  // texture is not on this context yet (a texture's CPU pixels go once uploaded).
  Texture* upToDate(GpuContext& gpu);

 private:
  TextAtlasTexture();
  GlyphAtlas atlas_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine
