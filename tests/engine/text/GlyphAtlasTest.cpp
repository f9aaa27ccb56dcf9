/*
 * Checks how GlyphAtlas caches, places and uploads glyphs, and how a TextLayout notices that the
 * atlas changed under it. Growing keeps each glyph at its texel position but changes the texture
 * size, so a layout only has to refresh its UVs. A reset clears the contents, so older layouts
 * must be rebuilt. Small atlases are used to force both events, and the resize and reset counters
 * show which one happened.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "tests/engine/text/TextFixtures.h"

namespace engine {
namespace {

// Copies a glyph's rectangle row by row. Rows lie atlas.width() apart, and the width is read at
// each call, so a copy taken after the atlas grew can be compared with one taken before.
std::vector<std::uint8_t> texels(const GlyphAtlas& atlas, const AtlasGlyph& g) {
  std::vector<std::uint8_t> out;
  for (int y = g.y; y < g.y + g.height; ++y) {
    const auto row =
        atlas.pixels().subspan(static_cast<std::size_t>(y) * atlas.width() + g.x, g.width);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The comparisons are strict, so rectangles that only touch do not overlap: with a at x 0 and
// width 10, and b at x 10, 10 < 10 is false.
bool overlap(const AtlasGlyph& a, const AtlasGlyph& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(GlyphAtlas, CachesPerFontGlyphBucketAndStyle) {
  GlyphAtlas atlas;
  auto font = testing::notoFont(TextScript::Latin);
  const std::uint32_t a = font->glyphIndex(U'a');
  const AtlasGlyph first = atlas.glyph(*font, a, 30);
  EXPECT_EQ(atlas.glyph(*font, a, 24).x, first.x);  // same bucket
  EXPECT_EQ(atlas.glyphCount(), 1u);
  atlas.glyph(*font, a, 200);
  atlas.glyph(*font, a, 30, {.bold = true});
  atlas.glyph(*font, a, 30, {.italic = true});
  atlas.glyph(*testing::notoFont(TextScript::Latin, true), a, 30);
  // The five entries are the shared bucket of sizes 30 and 24, size 200, bold, italic, and the
  // same glyph id in the real bold font.
  EXPECT_EQ(atlas.glyphCount(), 5u);
  EXPECT_TRUE(atlas.glyph(*font, font->glyphIndex(U' '), 30).empty());
  EXPECT_TRUE(atlas.glyph(*font, 0xFFFFFF, 30).empty());  // no such glyph: nothing, no crash
}

TEST(GlyphAtlas, GrowingKeepsEarlierGlyphsWhereTheyWere) {
  GlyphAtlas atlas({.width = 64, .height = 64, .spread = 4});
  auto font = testing::notoFont(TextScript::Latin);
  // Taking the upload clears it. Without this call the first glyph in the loop would be reported
  // as part of a full upload.
  EXPECT_TRUE(atlas.takeUpload().fullTexture);  // a new atlas uploads whole once

  std::vector<std::pair<AtlasGlyph, std::vector<std::uint8_t>>> placed;
  std::uint64_t resizes = 0;
  // These 58 codepoints include the punctuation between Z and a, and each has ink, as the check
  // for an empty glyph requires.
  for (char32_t c = U'A'; c <= U'z'; ++c) {
    const AtlasGlyph g = atlas.glyph(*font, font->glyphIndex(c), 60);
    ASSERT_FALSE(g.empty());
    const AtlasUpload up = atlas.takeUpload();
    if (atlas.resizeCount() != resizes) {
      EXPECT_TRUE(up.fullTexture);
      resizes = atlas.resizeCount();
    } else {
      // Only the new glyph is re-uploaded.
      EXPECT_FALSE(up.fullTexture);
      EXPECT_EQ(up.x, g.x);
      EXPECT_EQ(up.y, g.y);
      EXPECT_EQ(up.width, g.width);
      EXPECT_EQ(up.height, g.height);
    }
    for (const auto& [earlier, pixels] : placed) {
      EXPECT_FALSE(overlap(g, earlier));
      EXPECT_EQ(texels(atlas, earlier), pixels) << "glyph moved or was overwritten";
    }
    EXPECT_LE(g.x + g.width, atlas.width());
    EXPECT_LE(g.y + g.height, atlas.height());
    placed.emplace_back(g, texels(atlas, g));
  }
  EXPECT_GE(atlas.resizeCount(), 2u);
  EXPECT_EQ(atlas.resetCount(), 0u);
  EXPECT_TRUE(atlas.takeUpload().empty());
}

TEST(GlyphAtlas, LayoutsLearnWhenTheAtlasGrowsOrResets) {
  GlyphAtlas atlas({.width = 64, .height = 64, .spread = 4, .maxSide = 256});
  TextStyle style;
  style.fonts = testing::latinChain();
  style.pixelSize = 60;
  TextLayout word = TextLayout::build("Hi", style, atlas);
  const GlyphQuad before = word.quads()[0];
  TextLayout::build("ABCDEFGHJK", style, atlas);
  ASSERT_GT(atlas.resizeCount(), 0u);
  // UVs are texel positions divided by the atlas size: texel 16 is at 0.25 in a width of 64 but at
  // 0.125 in a width of 128.
  EXPECT_TRUE(word.uvsStale(atlas));
  EXPECT_FALSE(word.needsRebuild(atlas));
  word.refreshUvs(atlas);
  EXPECT_FALSE(word.uvsStale(atlas));
  EXPECT_EQ(word.quads()[0].atlasX, before.atlasX);
  EXPECT_FLOAT_EQ(word.quads()[0].uvMin.x, static_cast<float>(before.atlasX) / atlas.width());
  EXPECT_FLOAT_EQ(word.quads()[0].uvMin.y, static_cast<float>(before.atlasY) / atlas.height());

  // Filling the largest atlas clears it. A layout built before can tell; the layout during
  // whose build the reset happened is whole, its earlier glyphs re-added to the fresh atlas.
  const std::string many = "abcdefghijklmnopqrstuvwxyz0123456789LMNOPQRSTUVWXYZ";
  TextLayout resetting;
  // Stops at the first reset, so the last layout built is the one during which the atlas was
  // cleared.
  for (std::size_t i = 0; atlas.resetCount() == 0 && i < many.size(); ++i) {
    resetting = TextLayout::build(std::string("Hi") + many[i], style, atlas);
  }
  ASSERT_GT(atlas.resetCount(), 0u);
  EXPECT_TRUE(word.needsRebuild(atlas));
  EXPECT_FALSE(resetting.needsRebuild(atlas));
  ASSERT_EQ(resetting.quads().size(), 3u);
  // Asking the atlas again must return the place stored in the quad. The size has to match the
  // build, since it selects the cached entry.
  for (const GlyphQuad& q : resetting.quads()) {
    const auto& g = resetting.glyphs()[q.glyph];
    const AtlasGlyph now = atlas.glyph(style.fonts.at(g.font), g.glyphId, style.pixelSize);
    EXPECT_EQ(q.atlasX, now.x);
    EXPECT_EQ(q.atlasY, now.y);
  }
}

// A long text at a large size fits the atlas whole: built once, it is not rebuilt (and its
// glyphs not rendered again) on the next frame.
TEST(GlyphAtlas, ALongTextAtALargeSizeFitsTheAtlasWithoutAReset) {
  struct Case {
    std::size_t glyphs;
    float pixelSize;
  };
  for (const Case c : {Case{3000, 500}, Case{150, 500}, Case{700, 100}, Case{3000, 24}}) {
    SCOPED_TRACE(std::to_string(c.glyphs) + " glyphs at " + std::to_string(c.pixelSize));
    std::string text;  // UTF-8 of consecutive ideographs from U+4E00, all distinct
    for (std::size_t i = 0; i < c.glyphs; ++i) {
      // U+4E00 becomes E4 B8 80. The highest codepoint used here is U+59B7, so three bytes are
      // enough throughout.
      const auto cp = static_cast<std::uint32_t>(0x4E00 + i);
      text += static_cast<char>(0xE0 | (cp >> 12));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // A new atlas for each case, so glyphs from the previous case take up no room.
    GlyphAtlas atlas;
    TextStyle style;
    style.fonts = FontChain({testing::notoFont(TextScript::Chinese)});
    style.pixelSize = c.pixelSize;
    TextLayout layout = TextLayout::build(text, style, atlas);
    EXPECT_EQ(layout.quads().size(), c.glyphs);
    EXPECT_EQ(atlas.resetCount(), 0u);
    EXPECT_FALSE(layout.needsRebuild(atlas));
  }
}

}  // namespace
}  // namespace engine
