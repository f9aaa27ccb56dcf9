// Shaping as the layout does it: complex-script clusters, bidi order and fallback fonts.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixtures.h"

namespace engine {
namespace {

using testing::notoFont;

TextLayout shape(const std::string& text, FontChain chain, std::string language = "",
                 TextDirection direction = TextDirection::Auto) {
  static GlyphAtlas atlas;
  TextStyle style;
  style.fonts = std::move(chain);
  style.pixelSize = 40;
  style.language = std::move(language);
  style.direction = direction;
  return TextLayout::build(text, style, atlas);
}

std::vector<std::uint32_t> glyphIds(const TextLayout& layout) {
  std::vector<std::uint32_t> ids;
  for (const auto& g : layout.glyphs()) ids.push_back(g.glyphId);
  return ids;
}

// Clusters from left to right on screen.
std::vector<std::uint32_t> visualClusters(const TextLayout& layout) {
  auto glyphs = layout.glyphs();
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const auto& a, const auto& b) { return a.origin.x < b.origin.x; });
  std::vector<std::uint32_t> out;
  for (const auto& g : glyphs) {
    if (out.empty() || out.back() != g.cluster) out.push_back(g.cluster);
  }
  return out;
}

TEST(Shaping, DevanagariReordersTheIMatraAndFormsConjuncts) {
  auto deva = notoFont(TextScript::Devanagari);
  const FontChain chain({deva});
  const std::uint32_t ka = deva->glyphIndex(0x0915);

  // KA + VOWEL SIGN I: the matra is typed after the consonant but drawn before it, and both
  // glyphs belong to one cluster.
  const TextLayout ki = shape("\u0915\u093F", chain);
  ASSERT_EQ(ki.glyphs().size(), 2u);
  EXPECT_NE(ki.glyphs()[0].glyphId, ka);
  EXPECT_EQ(ki.glyphs()[1].glyphId, ka);
  EXPECT_LT(ki.glyphs()[0].origin.x, ki.glyphs()[1].origin.x);
  EXPECT_EQ(ki.glyphs()[0].cluster, 0u);
  EXPECT_EQ(ki.glyphs()[1].cluster, 0u);

  // KA + VIRAMA + SSA + VOWEL SIGN I: four codepoints, a conjunct and the matra before it.
  const TextLayout kshi = shape("\u0915\u094D\u0937\u093F", chain);
  EXPECT_EQ(kshi.codepointCount(), 4u);
  ASSERT_EQ(kshi.glyphs().size(), 2u);
  for (const auto& g : kshi.glyphs()) {
    EXPECT_NE(g.glyphId, 0u);
    EXPECT_NE(g.glyphId, ka);
    EXPECT_NE(g.glyphId, deva->glyphIndex(0x0937));
  }

  // Marathi draws SHA and LA in its own forms; the style's language selects them.
  const TextLayout hindi = shape("\u0936\u0932", chain, "hi");
  const TextLayout marathi = shape("\u0936\u0932", chain, "mr");
  ASSERT_EQ(marathi.glyphs().size(), 2u);
  EXPECT_NE(marathi.glyphs()[0].glyphId, hindi.glyphs()[0].glyphId);
  EXPECT_NE(marathi.glyphs()[1].glyphId, hindi.glyphs()[1].glyphId);
  EXPECT_EQ(glyphIds(shape("\u0936\u0932", chain)), glyphIds(hindi));  // Hindi by default

  // A whole Hindi word: fewer glyphs than codepoints, none missing.
  const TextLayout namaste = shape("\u0928\u092E\u0938\u094D\u0924\u0947", chain);
  EXPECT_LT(namaste.glyphs().size(), namaste.codepointCount());
  for (std::uint32_t id : glyphIds(namaste)) EXPECT_NE(id, 0u);
}

TEST(Shaping, ArabicRunsRightToLeftWithJoinedForms) {
  auto arabic = notoFont(TextScript::Arabic);
  const FontChain chain({arabic});
  // SEEN LAM ALEF MEEM ("salaam").
  const TextLayout salaam = shape("\u0633\u0644\u0627\u0645", chain);
  ASSERT_EQ(salaam.lines().size(), 1u);
  EXPECT_TRUE(salaam.lines()[0].rightToLeft);
  const auto clusters = visualClusters(salaam);
  ASSERT_GE(clusters.size(), 3u);
  EXPECT_TRUE(std::is_sorted(clusters.rbegin(), clusters.rend()))
      << "logical order runs right to left";
  EXPECT_EQ(clusters.back(), 0u);

  // The first letter is drawn in its initial form, not the isolated one the cmap maps to.
  const auto seen = std::find_if(salaam.glyphs().begin(), salaam.glyphs().end(),
                                 [](const auto& g) { return g.cluster == 0; });
  ASSERT_NE(seen, salaam.glyphs().end());
  EXPECT_TRUE(seen->rightToLeft);
  EXPECT_NE(seen->glyphId, arabic->glyphIndex(0x0633));
  const TextLayout alone = shape("\u0633", chain);
  EXPECT_EQ(alone.glyphs().at(0).glyphId, arabic->glyphIndex(0x0633));
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Each wrapped line must look exactly as its text would on its own: letters at a break take
// their final or initial forms, and glyphs reused from measuring the paragraph are exact.
TEST(Shaping, WrappedLinesShapeAsIfAlone) {
  const struct Case {
    const char* name;
    std::u32string text;
    float box;
  } cases[] = {
      {"Arabic word broken between letters", U"\u0633\u0644\u0627\u0645", 1},
      {"Arabic words",
       U"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 \u0628\u064A\u062A", 120},
      {"Latin with kerning", U"AVAVA To WAVY Ty AVA", 140},
      {"Devanagari words",
       U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u093F\u0924\u093E\u092C "
       U"\u0915\u094D\u0937\u093F",
       90},
  };
  const FontChain chain = testing::mixedChain();
  GlyphAtlas atlas;
  TextStyle style;
  style.fonts = chain;
  style.pixelSize = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style.boxWidth = c.box;
    const TextLayout wrapped = TextLayout::build(utf8(c.text), style, atlas);
    ASSERT_GE(wrapped.lines().size(), 3u);
    TextStyle alone = style;
    alone.boxWidth = 0;
    for (const TextLine& line : wrapped.lines()) {
      SCOPED_TRACE(line.start);
      const TextLayout single =
          TextLayout::build(utf8(c.text.substr(line.start, line.end - line.start)), alone, atlas);
      ASSERT_EQ(single.glyphs().size(), line.glyphCount);
      for (std::uint32_t g = 0; g < line.glyphCount; ++g) {
        const LaidOutGlyph& a = wrapped.glyphs()[line.firstGlyph + g];
        const LaidOutGlyph& b = single.glyphs()[g];
        EXPECT_EQ(a.glyphId, b.glyphId);
        EXPECT_EQ(a.cluster, b.cluster + line.start);
        EXPECT_NEAR(a.advance, b.advance, 1e-4f);
      }
    }
  }
  // Unbroken, the first Arabic letter joins (initial form); broken off, it stands alone.
  auto arabic = notoFont(TextScript::Arabic);
  EXPECT_NE(shape("\u0633\u0644\u0627\u0645", chain).glyphs().back().glyphId,
            arabic->glyphIndex(0x0633));
}

TEST(Shaping, MixedLatinAndArabicKeepEachRunInItsOwnOrder) {
  const FontChain chain = testing::mixedChain();
  // "abc " + salaam + " xyz": left-to-right paragraph with an embedded right-to-left run.
  const std::string text = "abc \u0633\u0644\u0627\u0645 xyz";
  const auto ltr = visualClusters(shape(text, chain));
  ASSERT_GE(ltr.size(), 10u);
  EXPECT_EQ(std::vector<std::uint32_t>(ltr.begin(), ltr.begin() + 4),
            (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<std::uint32_t>(ltr.end() - 4, ltr.end()),
            (std::vector<std::uint32_t>{8, 9, 10, 11}));
  const std::vector<std::uint32_t> middle(ltr.begin() + 4, ltr.end() - 4);
  EXPECT_TRUE(std::is_sorted(middle.rbegin(), middle.rend()));
  EXPECT_EQ(middle.front(), 7u);
  EXPECT_EQ(middle.back(), 4u);

  // The same text forced right to left: the Latin words swap sides, each still reads forwards.
  const auto rtl = visualClusters(shape(text, chain, "", TextDirection::RightToLeft));
  ASSERT_EQ(rtl.size(), ltr.size());
  EXPECT_EQ(std::vector<std::uint32_t>(rtl.begin(), rtl.begin() + 3),
            (std::vector<std::uint32_t>{9, 10, 11}));
  EXPECT_EQ(std::vector<std::uint32_t>(rtl.end() - 3, rtl.end()),
            (std::vector<std::uint32_t>{0, 1, 2}));

  // An Arabic paragraph (auto direction) puts a trailing Latin word on the left.
  const auto arabicFirst = visualClusters(shape("\u0633\u0644\u0627\u0645 abc", chain));
  EXPECT_EQ(std::vector<std::uint32_t>(arabicFirst.begin(), arabicFirst.begin() + 3),
            (std::vector<std::uint32_t>{5, 6, 7}));
  EXPECT_EQ(arabicFirst.back(), 0u);
}

TEST(Shaping, VietnameseDiacriticsComposeWhateverTheInputForm) {
  const FontChain chain = testing::latinChain();
  // "Tiếng Việt" precomposed, and with every diacritic as a combining mark.
  const TextLayout composed = shape("Ti\u1EBFng Vi\u1EC7t", chain, "vi");
  const TextLayout decomposed = shape("Tie\u0302\u0301ng Vie\u0323\u0302t", chain, "vi");
  EXPECT_EQ(glyphIds(decomposed), glyphIds(composed));
  for (std::uint32_t id : glyphIds(composed)) EXPECT_NE(id, 0u);
  EXPECT_EQ(composed.glyphs().size(), 10u);
}

TEST(Shaping, CharactersMissingFromTheFirstFontFallBack) {
  const FontChain chain = testing::mixedChain();
  const TextLayout mixed =
      shape("Hi \u0928\u092E\u0938\u094D\u0924\u0947 \u0633\u0644\u0627\u0645", chain);
  for (const auto& g : mixed.glyphs()) {
    SCOPED_TRACE(g.cluster);
    EXPECT_NE(g.glyphId, 0u);
    const std::uint32_t expectedFont = g.cluster < 3 ? 0 : g.cluster < 10 ? 1 : 2;
    EXPECT_EQ(g.font, expectedFont);
  }

  // Korean and Chinese from the installed chain; nothing falls through to the box.
  const FontChain all = NotoFonts().loadChain();
  const TextLayout cjk = shape("\uD55C\uAD6D\uC5B4 \u4E2D\u6587 \u0A95 \u0A15", all);
  for (const auto& g : cjk.glyphs()) EXPECT_NE(g.glyphId, 0u) << "cluster " << g.cluster;

  // With no font for the script the primary font draws its missing-glyph box.
  const TextLayout boxed = shape("a\u0633", testing::latinChain());
  ASSERT_EQ(boxed.glyphs().size(), 2u);
  EXPECT_EQ(boxed.glyphs()[1].glyphId, 0u);
  EXPECT_EQ(boxed.glyphs()[1].font, 0u);
}

}  // namespace
}  // namespace engine
