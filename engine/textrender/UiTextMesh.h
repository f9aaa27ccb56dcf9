// The text mesh under a canvas: the same styled distance-field text as TextMesh, laid out in
// the graphic's rect (which wraps and aligns it, the block centred vertically) in canvas units,
// coloured by the graphic's colour. Also the UI text to use with a font asset of one's own.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/textrender/TextMesh.h"

namespace engine {

class FontAsset;
class TextLayoutCache;
class TextMaterial;

class UiTextMesh : public Graphic, public TextMeshSettings {
 public:
  UiTextMesh();
  ~UiTextMesh() override;
  // Shares font and shared material, copies an own material, lays out again at first use.
  UiTextMesh(const UiTextMesh& other);

  // Lays out before the render stage, so glyphs new this frame reach the atlas texture in one
  // upload rather than one per text.
  void lateUpdate() override { refreshLayout(); }

  // Lays out for the current rect when something changed; returns whether it did.
  bool refreshLayout();
  const TextLayout& layout() const;
  // The unwrapped extent, canvas units (for fitting a rect to its text).
  Vec2 preferredSize();

  void populate(GraphicContext& ctx) override;

  static void reflect(TypeBuilder<UiTextMesh>& b);

 private:
  std::unique_ptr<TextLayoutCache> cache_;
};

}  // namespace engine
