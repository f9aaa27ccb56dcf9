/*
 * Checks line breaking, alignment, spacing, styling, quads and input limits of TextLayout. The
 * fixture first measures a word and a space with the real font, and the tests derive their boxes
 * and expected widths from these, so no font-specific widths are written down. A test changes the
 * shared style and then calls build, which reads the style as it is at that moment. Line ranges
 * are half-open and count codepoints, and y grows downwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Limits.h"
#include "engine/text/TextError.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixtures.h"

namespace engine {
namespace {

// GoogleTest makes a new fixture for each test, so style changes and atlas contents do not carry
// over from one test to another.
class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    style_.fonts = testing::latinChain();
    style_.pixelSize = 32;
    word_ = build("abc").lines()[0].width;
    // The width of a space is what remains of "abc abc" after taking away two words. Later sums
    // such as 2 * word_ + space_ depend on it.
    space_ = build("abc abc").lines()[0].width - 2 * word_;
    ASSERT_GT(word_, 20);
    ASSERT_GT(space_, 3);
  }

  TextLayout build(const std::string& text) { return TextLayout::build(text, style_, atlas_); }

  // Reduces the lines to start and end pairs, so that a whole set of breaks can be compared at
  // once.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(const TextLayout& l) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& line : l.lines()) out.emplace_back(line.start, line.end);
    return out;
  }

  GlyphAtlas atlas_;
  TextStyle style_;
  float word_ = 0, space_ = 0;
};

TEST_F(Layout, WrapsAtSpacesAndAlignsEachLine) {
  using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // The boxes below add one pixel to these widths, so that rounding cannot push a word that just
  // fits onto the next line.
  const float two = 2 * word_ + space_;
  const float three = 3 * word_ + 2 * space_;
  const struct Case {
    const char* name;
    float box;
    HorizontalAlign align;
    Ranges lines;
    std::vector<int> words;  // words per line, for the expected widths
  } cases[] = {
      {"fits on one line", three + 1, HorizontalAlign::Left, {{0, 11}}, {3}},
      {"no box never wraps", 0, HorizontalAlign::Left, {{0, 11}}, {3}},
      {"two then one, left", two + 1, HorizontalAlign::Left, {{0, 8}, {8, 11}}, {2, 1}},
      {"two then one, centre", two + 1, HorizontalAlign::Center, {{0, 8}, {8, 11}}, {2, 1}},
      {"two then one, right", two + 1, HorizontalAlign::Right, {{0, 8}, {8, 11}}, {2, 1}},
      {"one word per line",
       word_ + 1,
       HorizontalAlign::Center,
       {{0, 4}, {4, 8}, {8, 11}},
       {1, 1, 1}},
  };
  // The space at a break belongs to the line before it, which is why the first range of two words
  // is 0 to 8. It does not count towards the line's width, which is 2 * word_ + space_.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style_.boxWidth = c.box;
    style_.align = c.align;
    const TextLayout l = build("abc abc abc");
    ASSERT_EQ(ranges(l), c.lines);
    // Without a box the text is aligned within its own width, here that of all three words.
    const float frame = c.box > 0 ? c.box : three;
    for (std::size_t i = 0; i < l.lines().size(); ++i) {
      const TextLine& line = l.lines()[i];
      const float width = c.words[i] * word_ + (c.words[i] - 1) * space_;
      EXPECT_NEAR(line.width, width, 0.5f) << "line " << i;
      const float left = c.align == HorizontalAlign::Left     ? 0
                         : c.align == HorizontalAlign::Center ? (frame - width) / 2
                                                              : frame - width;
      EXPECT_NEAR(line.left, left, 0.5f) << "line " << i;
      // Glyphs really sit where the line says: the first one starts at its left edge.
      EXPECT_NEAR(l.glyphs()[line.firstGlyph].origin.x, left, 0.5f) << "line " << i;
    }
    // The preferred width is that of the unwrapped text, so it is the same for every box in the
    // table.
    EXPECT_NEAR(l.preferredWidth(), three, 0.5f);
  }
}

TEST_F(Layout, BreaksAWordWiderThanTheBoxBetweenCharacters) {
  // Half a word is too narrow for "abc", so the breaks have to fall inside the word.
  style_.boxWidth = word_ * 0.5f;
  const TextLayout l = build("abcabc");
  ASSERT_GE(l.lines().size(), 3u);
  std::uint32_t next = 0;
  // The lines must join up without gaps or overlaps and hold at least one character each, or
  // breaking would lose text or never advance.
  for (const TextLine& line : l.lines()) {
    EXPECT_EQ(line.start, next);
    EXPECT_GT(line.end, line.start);
    // A single character cannot be split, so it may be wider than the box; only longer lines must
    // fit.
    if (line.end - line.start > 1) {
      EXPECT_LE(line.width, style_.boxWidth + 0.01f);
    }
    next = line.end;
  }
  EXPECT_EQ(next, 6u);
}

TEST_F(Layout, JustifiedStretchesAllButTheParagraphsLastLine) {
  // Two words fit with 30 pixels to spare. The first line has one gap between words, and
  // justifying it widens that gap by the 30 pixels.
  style_.boxWidth = 2 * word_ + space_ + 30;
  style_.align = HorizontalAlign::Justified;
  const TextLayout l = build("abc abc abc");
  ASSERT_EQ(l.lines().size(), 2u);
  const TextLine& first = l.lines()[0];
  EXPECT_NEAR(first.left, 0, 0.01f);
  EXPECT_NEAR(first.width, style_.boxWidth, 0.01f);
  // The second word of the first line ends at the right edge of the box.
  const auto& last =
      l.glyphs()[first.firstGlyph + first.glyphCount - 2];  // before the trailing space
  // The first line has 8 glyphs, so glyphCount - 2 is 6, the last letter of the second word.
  EXPECT_NEAR(last.origin.x + last.advance, style_.boxWidth, 0.5f);
  EXPECT_NEAR(l.lines()[1].width, word_, 0.5f);
  EXPECT_NEAR(l.lines()[1].left, 0, 0.01f);
}

TEST_F(Layout, NewlinesLineSpacingAndVerticalPlacement) {
  const TextLayout plain = build("abc\nabc\r\nabc");
  // Line breaks are left out of the ranges. The newline at 3 is skipped, and CR and LF at 7 and 8
  // make one break but count as two codepoints, so the third line starts at 9.
  ASSERT_EQ(ranges(plain),
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {4, 7}, {9, 12}}));
  const FontMetrics m = style_.fonts.primary().metrics(32);
  // The descender is negative, so subtracting it adds the depth below the baseline: 30 - (-10) + 0
  // would give 40.
  const float pitch = m.ascender - m.descender + m.lineGap;
  EXPECT_NEAR(plain.lines()[1].baseline - plain.lines()[0].baseline, pitch, 0.01f);
  EXPECT_NEAR(plain.lines()[0].top, 0, 0.01f);
  EXPECT_NEAR(plain.preferredHeight(), plain.lines()[2].bottom, 0.01f);

  style_.lineSpacing = 10;
  const TextLayout spaced = build("abc\nabc\r\nabc");
  EXPECT_NEAR(spaced.lines()[1].baseline - spaced.lines()[0].baseline, pitch + 10, 0.01f);

  style_.boxHeight = 400;
  style_.verticalAlign = VerticalAlign::Middle;
  const TextLayout middle = build("abc\nabc\r\nabc");
  // Centred means equal room above and below: the top of the first line equals 400 minus the
  // bottom of the last.
  EXPECT_NEAR(middle.lines().front().top, 400 - middle.lines().back().bottom, 0.01f);
  style_.verticalAlign = VerticalAlign::Bottom;
  EXPECT_NEAR(build("abc\nabc\r\nabc").lines().back().bottom, 400, 0.01f);

  // An empty text still has one (empty) line to put a caret on.
  const TextLayout empty = build("");
  EXPECT_EQ(empty.lines().size(), 1u);
  EXPECT_TRUE(empty.glyphs().empty());
}

TEST_F(Layout, SpacingBoldItalicAndUnderline) {
  style_.characterSpacing = 10;  // a tenth of the size after each character but the last
  // Ten percent of 32 is 3.2 pixels, added in the two gaps between three letters, 6.4 in all.
  EXPECT_NEAR(build("abc").lines()[0].width, word_ + 2 * 3.2f, 0.01f);
  style_.characterSpacing = 0;

  const TextLayout regular = build("abc");
  style_.bold = true;
  const TextLayout bold = build("abc");
  // Bold made from a regular face adds 32 / 24, about 1.33 pixels, to every advance. Unlike
  // character spacing it includes the last letter, so three letters gain 4 pixels.
  EXPECT_NEAR(bold.lines()[0].width, word_ + 3 * 32 / 24.0f, 0.01f);
  EXPECT_GT(bold.quads()[0].max.x - bold.quads()[0].min.x,
            regular.quads()[0].max.x - regular.quads()[0].min.x);
  // A real bold face is used as it is.
  style_.fonts = FontChain({testing::notoFont(TextScript::Latin, true)});
  const TextLayout realBold = build("abc");
  float advances = 0;
  for (const auto& g : realBold.glyphs()) advances += g.advance;
  EXPECT_NEAR(realBold.lines()[0].width, advances, 0.01f);
  // The sections share style_, so each puts back what it changed; otherwise the italic check would
  // run on the bold face.
  style_.fonts = testing::latinChain();
  style_.bold = false;

  style_.italic = true;
  const TextLayout italic = build("abc");
  EXPECT_NEAR(italic.lines()[0].width, word_, 0.01f);  // slant does not change advances
  EXPECT_GT(italic.quads()[0].max.x - italic.quads()[0].min.x,
            regular.quads()[0].max.x - regular.quads()[0].min.x);
  style_.italic = false;

  style_.underline = true;
  // Room for one word only, so the text wraps and each of the two lines gets its own underline.
  style_.boxWidth = word_ + 1;
  const TextLayout under = build("abc abc");
  ASSERT_EQ(under.underlines().size(), 2u);
  for (const auto& u : under.underlines()) {
    const TextLine& line = under.lines()[u.line];
    EXPECT_NEAR(u.min.x, line.left, 0.01f);
    EXPECT_NEAR(u.max.x, line.left + line.width, 0.01f);  // the trailing space is not underlined
    // As y grows downwards, below the baseline means a larger y, and the underline must end above
    // the bottom of the line.
    EXPECT_GT(u.min.y, line.baseline);
    EXPECT_LT(u.max.y, line.bottom);
    EXPECT_GT(u.max.y, u.min.y);
  }
}

TEST_F(Layout, QuadsCoverEachInkedGlyphInOrder) {
  const TextLayout l = build("ab c");
  ASSERT_EQ(l.quads().size(), 3u);  // the space has no ink
  // Glyphs and quads point at each other. The space is glyph 2 and has no quad, so quad 2 belongs
  // to glyph 3.
  for (std::size_t i = 0; i < l.quads().size(); ++i) {
    const GlyphQuad& q = l.quads()[i];
    EXPECT_EQ(q.index, i);
    EXPECT_EQ(l.glyphs()[q.glyph].quad, static_cast<int>(i));
    EXPECT_LT(q.min.x, l.glyphs()[q.glyph].origin.x + 1);
    EXPECT_LT(q.min.y, l.lines()[0].baseline);
    EXPECT_GT(q.max.y, l.lines()[0].baseline);  // the spread reaches below the baseline
    EXPECT_GE(q.uvMin.x, 0);
    EXPECT_LE(q.uvMax.x, 1);
    EXPECT_NEAR(q.uvMax.x - q.uvMin.x, static_cast<float>(q.atlasWidth) / atlas_.width(), 1e-6f);
  }
  EXPECT_EQ(l.glyphs()[2].quad, -1);
}

TEST_F(Layout, RejectsBadInputClearly) {
  EXPECT_THROW(TextLayout::build("abc", TextStyle{}, atlas_), TextError);  // no font
  for (float size : {0.0f, -3.0f, limits::kTextMaxPixelSize + 1.0f}) {
    style_.pixelSize = size;
    EXPECT_THROW(build("abc"), TextError) << size;
  }
  // A valid size again, so that the next build can fail only because of the text's length.
  style_.pixelSize = 32;
  // The limit is inclusive: exactly the maximum passes and one more throws. Each ASCII letter is
  // one codepoint, so the string length is the count.
  EXPECT_THROW(build(std::string(limits::kTextMaxCodepoints + 1, 'a')), TextError);
  EXPECT_NO_THROW(build(std::string(limits::kTextMaxCodepoints, 'a')));
  // Broken UTF-8 becomes one replacement character per bad byte.
  EXPECT_EQ(build("a\xFF\xC3z").codepointCount(), 4u);
  // The first two bytes of a three-byte sequence, cut off before the third, so both count as bad.
  EXPECT_EQ(build("\xE2\x82").codepointCount(), 2u);
}

}  // namespace
}  // namespace engine
