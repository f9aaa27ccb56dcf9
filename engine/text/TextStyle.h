// What a text looks like to the layout: fonts, size, spacing, alignment, box and faux styles.
// Colours, outline, shadow and glow are the renderer's (they act on the distance field) and
// are not here; the layout gives each glyph quad an index for per-character colouring.
#pragma once

#include <string>
#include <string_view>

#include "engine/text/FontChain.h"

namespace engine {

enum class HorizontalAlign { Left, Center, Right, Justified };
enum class VerticalAlign { Top, Middle, Bottom };
// Auto takes the paragraph direction from its first strong character (Latin: left to right,
// Arabic: right to left), as typed text expects.
enum class TextDirection { Auto, LeftToRight, RightToLeft };

std::string_view horizontalAlignName(HorizontalAlign align);

struct TextStyle {
  FontChain fonts;       // at least one font
  float pixelSize = 32;  // em size in pixels, (0, limits::kTextMaxPixelSize]
  // Extra space after every character, in hundredths of pixelSize (a whole-number setting of
  // 10 adds a tenth of the size); may be negative. Not added after a line's last character.
  float characterSpacing = 0;
  float lineSpacing = 0;  // extra pixels between consecutive baselines; may be negative
  bool bold = false;      // synthesised when the font is not a bold face
  bool italic = false;    // synthesised (slanted) when the font is not an italic face
  bool underline = false;
  HorizontalAlign align = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  TextDirection direction = TextDirection::Auto;
  // Box in pixels. width > 0 wraps lines to it (when wrap is set) and is the frame alignment
  // works in; otherwise lines align within the widest line. height > 0 is the frame vertical
  // alignment works in.
  float boxWidth = 0;
  float boxHeight = 0;
  bool wrap = true;
  // BCP 47 tag ("hi", "mr", "vi", "ko", "zh") applied to every run; empty picks a default per
  // script. It selects language forms (Marathi versus Hindi conjuncts, Korean versus Chinese
  // ideographs) and line-break rules.
  std::string language;
};

}  // namespace engine
