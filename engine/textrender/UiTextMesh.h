// The text mesh under a canvas: the same styled distance-field text as TextMesh, laid out in
// the graphic's rect (which wraps and aligns it, the block centred vertically) in canvas units,
// coloured by the graphic's colour. Also the UI text to use with a font asset of one's own.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Reflect.h"
#include "engine/textrender/TextMesh.h"

namespace engine {

class FontAsset;
class TextLayoutCache;
class TextMaterial;

class UiTextMesh : public Graphic {
 public:
  UiTextMesh();
  ~UiTextMesh() override;
  // Shares font and shared material, copies an own material, lays out again at first use.
  UiTextMesh(const UiTextMesh& other);

  // Picked up at the next draw or query when written directly (reflection too).
  std::string text;
  std::shared_ptr<FontAsset> font;  // null: the Noto fonts alone
  float fontSize = 36;              // em size, canvas units
  float characterSpacing = 0;       // hundredths of the font size after each character
  float lineSpacing = 0;            // extra canvas units between baselines
  TextMeshAlign alignment = TextMeshAlign::Center;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // BCP 47 tag for language forms ("mr": Marathi rather than Hindi conjuncts); empty: a
  // default per script.
  std::string language;
  bool wrap = true;  // to the rect's width
  bool enableVertexGradient = false;
  Color topLeftColor{1, 1, 1, 1};
  Color topRightColor{1, 1, 1, 1};
  Color bottomLeftColor{1, 1, 1, 1};
  Color bottomRightColor{1, 1, 1, 1};
  std::shared_ptr<TextMaterial> fontSharedMaterial;  // null: plain white face
  TextMaterial& fontMaterial();                      // own copy, made at the first call
  const TextMaterial* activeTextMaterial() const;

  void setText(std::string value) { text = std::move(value); }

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
  std::shared_ptr<TextMaterial> ownMaterial_;
};

}  // namespace engine
