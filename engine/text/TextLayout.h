// Lays a UTF-8 text out in lines: bidi reordering, script and font runs, shaping, wrapping at
// break opportunities, alignment in a box, and the glyph quads the renderer draws from the
// glyph atlas. Pure CPU work, deterministic, safe to keep and redraw every frame.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextStyle.h"

namespace engine {

// Coordinates are pixels in the layout box: origin at its top-left, x right, y down.

// One shaped glyph, in visual order (left to right) within its line, lines in order.
struct LaidOutGlyph {
  std::uint32_t glyphId = 0;  // in font `font` of the style's chain; 0 is the missing-glyph box
  std::uint32_t font = 0;     // index into the style's FontChain
  std::uint32_t cluster = 0;  // first codepoint of the character this glyph belongs to
  std::uint32_t line = 0;
  Vec2 origin;               // pen position on the baseline, shaping offsets applied
  float advance = 0;         // without character spacing
  bool rightToLeft = false;  // the glyph's run direction
  std::int32_t quad = -1;    // index into quads(), -1 when it has no ink
};

// A textured rectangle for one inked glyph. uv: 0..1 over the atlas at the time of the last
// build or refreshUvs, v = 0 at the atlas's first row. The atlas rectangle is in texels.
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
  int atlasX = 0, atlasY = 0, atlasWidth = 0, atlasHeight = 0;
  std::uint32_t index = 0;  // 0, 1, 2... in visual order over the whole text: for per-glyph colours
  std::uint32_t glyph = 0;  // index into glyphs()
};

struct TextLine {
  std::uint32_t start = 0, end = 0;  // codepoint range, newline excluded
  float left = 0;                    // x where the ink starts (trailing spaces excluded)
  float width = 0;                   // ink width, trailing spaces and spacing excluded
  float baseline = 0;
  float top = 0, bottom = 0;  // ascender and descender of the primary font
  std::uint32_t firstGlyph = 0, glyphCount = 0;
  bool rightToLeft = false;  // the paragraph's direction
};

struct UnderlineRect {
  Vec2 min, max;
  std::uint32_t line = 0;
};

class TextLayout {
 public:
  TextLayout() = default;

  // Throws TextError for an empty font chain, a pixel size out of (0, kTextMaxPixelSize], or a
  // text over limits::kTextMaxCodepoints. Invalid UTF-8 shows as U+FFFD. Glyphs missing from
  // the atlas are rendered into it.
  static TextLayout build(std::string_view utf8, const TextStyle& style, GlyphAtlas& atlas);

  const std::vector<TextLine>& lines() const { return lines_; }
  const std::vector<LaidOutGlyph>& glyphs() const { return glyphs_; }
  const std::vector<GlyphQuad>& quads() const { return quads_; }
  const std::vector<UnderlineRect>& underlines() const { return underlines_; }
  std::size_t codepointCount() const { return codepoints_; }

  // Width of the widest paragraph without wrapping, and height of the lines as laid out: what
  // a text element sized to its content would be.
  float preferredWidth() const { return preferredWidth_; }
  float preferredHeight() const { return preferredHeight_; }

  // The atlas grew since the build: texel rectangles hold, normalised UVs need refreshUvs.
  bool uvsStale(const GlyphAtlas& atlas) const;
  void refreshUvs(const GlyphAtlas& atlas);
  // The atlas was reset since the build: the quads point at texels now used by other glyphs.
  bool needsRebuild(const GlyphAtlas& atlas) const;

 private:
  friend class TextLayoutBuilder;

  std::vector<TextLine> lines_;
  std::vector<LaidOutGlyph> glyphs_;
  std::vector<GlyphQuad> quads_;
  std::vector<UnderlineRect> underlines_;
  std::size_t codepoints_ = 0;
  float preferredWidth_ = 0, preferredHeight_ = 0;
  std::uint64_t atlasResizes_ = 0, atlasResets_ = 0;
};

}  // namespace engine
