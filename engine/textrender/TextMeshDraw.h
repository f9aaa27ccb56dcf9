// Private to engine/textrender: what the world and canvas text meshes share: the layout cache
// that re-lays out only on a change, and the passes (underlay, face, underlines) as vertices in
// the text's own plane.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/text/TextLayout.h"
#include "engine/textrender/TextMesh.h"

namespace engine {

class DrawList;
class FontAsset;
class RenderContext;
class TextMaterial;

struct TextLayoutFields {
  const std::string* text = nullptr;
  const std::shared_ptr<FontAsset>* font = nullptr;
  const std::string* language = nullptr;
  float size = 0, spacing = 0, line = 0, width = 0, height = 0;
  TextMeshAlign align = TextMeshAlign::Center;
  bool bold = false, italic = false, underline = false, wrap = false;
};

class TextLayoutCache {
 public:
  // Lays out again when a field differs from the last layout or the atlas was refilled.
  bool refresh(const TextLayoutFields& f);
  void invalidate() { laidOut_ = false; }
  const TextLayout& layout() const { return layout_; }
  float size() const { return key_.size; }
  // The box the layout works in: the given width/height, or the text's extent where 0.
  Vec2 box() const;

 private:
  struct Key {
    std::string text;
    const FontAsset* font = nullptr;
    std::string language;
    float size = 0, spacing = 0, line = 0, width = 0, height = 0;
    TextMeshAlign align = TextMeshAlign::Center;
    bool bold = false, italic = false, underline = false, wrap = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  static Key keyOf(const TextLayoutFields& f);
  TextLayout layout_;
  bool laidOut_ = false;
  Key key_;
  std::shared_ptr<FontAsset> font_;  // held while the layout uses it
};

struct TextColors {
  Color color{1, 1, 1, 1};
  bool gradient = false;
  Color topLeft, topRight, bottomLeft, bottomRight;
};

// Appends the text's passes. Vertices are in the text's plane: the box centred on
// `boxCentre`, y up. `emit` puts a mesh into the list (placing it); `listToLocal` gives the
// map from list positions back to that plane, asked only when the face has a picture.
void drawTextPasses(
    const TextLayoutCache& cache, const TextMaterial& look, const TextColors& colors,
    Vec2 boxCentre, DrawList& list, RenderContext& ctx,
    const std::function<void(std::span<const UiVertex>, std::span<const std::uint32_t>)>& emit,
    const std::function<Mat4()>& listToLocal);

}  // namespace engine
