// Styled text that cameras draw in the world: a string laid out by engine/text in the object's
// own plane (x right, y up, one unit per font-size unit) and drawn from distance-field glyphs
// with a TextMaterial's face, outline, underlay and glow. The text's box is centred on the
// object; lines align horizontally in it and the block is centred vertically.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/text/TextLayout.h"
#include "engine/textrender/TextMeshSettings.h"

namespace engine {

class FontAsset;
class TextLayoutCache;
class TextMaterial;
struct TextColors;
struct TextLayoutFields;

class TextMesh : public Renderer, public TextMeshSettings {
 public:
  TextMesh();
  ~TextMesh() override;
  // A copy shares the font and the shared material, takes its own copy of an own material, and
  // lays itself out again at first use.
  TextMesh(const TextMesh& other);

  // The box, local units: width > 0 wraps to it (when wrap) and is what lines align in; height > 0
  // is what the block centres in. 0: the text's own extent.
  float preferredWidth = 0;
  float preferredHeight = 0;

  // Multiplies every vertex; with the gradient on, each character's corners are further
  // multiplied by the four corner colours.
  Color color{1, 1, 1, 1};

  // Lays out before the render stage, so glyphs new this frame reach the atlas texture in one
  // upload rather than one per text.
  void lateUpdate() override { refreshLayout(); }

  // Lays the text out when it or its layout fields changed since the last time (or the atlas
  // was refilled); returns whether it did. False too when there is nothing to lay out with.
  bool refreshLayout();
  // Valid after refreshLayout (or a draw) until a field changes. Layout space: pixels from the
  // box's top-left, y down (see engine/text).
  const TextLayout& layout() const;
  // The laid-out box in local units: its size (width, height), centred on the object.
  Vec2 boxSize();
  // The text's unwrapped extent, local units.
  Vec2 preferredSize();

  void draw(RenderContext& ctx) override;

  static void reflect(TypeBuilder<TextMesh>& b);

 private:
  TextLayoutFields fields() const;
  TextColors colors() const;

  std::unique_ptr<TextLayoutCache> cache_;
  std::vector<Vertex> placed_;
};

}  // namespace engine
