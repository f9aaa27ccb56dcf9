/*
 * Checks the signed distance fields that SdfGenerator makes from glyph coverage, and one that
 * GlyphAtlas renders from a real font. Distances are positive inside the shape, and a byte near
 * 128 marks the edge. The field is larger than its source by the spread on each side, so source
 * pixel (0, 0) lies at (spread, spread).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/SdfGenerator.h"
#include "tests/engine/text/TextFixtures.h"

namespace engine {
namespace {

// A disc with antialiased coverage (16x16 supersampling), whose true distance is known.
std::vector<std::uint8_t> disc(int size, float cx, float cy, float r) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
          // Samples sit at the centres of a 16 by 16 grid, from x + 0.03125 to x + 0.96875.
          const float px = x + (sx + 0.5f) / 16, py = y + (sy + 0.5f) / 16;
          inside += std::hypot(px - cx, py - cy) <= r;
        }
      }
      // Scales 0 to 256 hits onto 0 to 255, so full coverage still fits a byte; 128 hits give
      // 127.5, rounded to 128.
      out[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint8_t>(std::lround(inside * 255.0 / 256.0));
    }
  }
  return out;
}

TEST(Sdf, MatchesTheTrueDistanceOfADisc) {
  SdfGenerator gen;
  for (int spread : {2, 8, 32}) {
    SCOPED_TRACE(spread);
    const int size = 40;
    const float c = 20.3f, r = 11.7f;
    std::vector<std::uint8_t> field;
    gen.generate(disc(size, c, c, r), size, size, spread, field);
    const int w = size + 2 * spread;
    ASSERT_EQ(field.size(), static_cast<std::size_t>(w) * w);
    float worst = 0;
    for (int y = 0; y < w; ++y) {
      for (int x = 0; x < w; ++x) {
        // Adding 0.5 takes the pixel's centre, and subtracting the spread returns to the disc's
        // own coordinates.
        const float truth = r - std::hypot(x + 0.5f - spread - c, y + 0.5f - spread - c);
        const std::uint8_t v = field[static_cast<std::size_t>(y) * w + x];
        // Pixels within one pixel of the spread limit are left unchecked, since their bytes may or
        // may not be saturated.
        if (std::abs(truth) < spread - 1) {
          worst = std::max(worst, std::abs(SdfGenerator::distanceFromByte(v, spread) - truth));
        } else if (truth > spread + 1) {
          EXPECT_GE(v, 250);  // saturated inside
        } else if (truth < -spread - 1) {
          EXPECT_LE(v, 5);  // and outside
        }
      }
    }
    EXPECT_LT(worst, 0.8f) << "pixels of error within the spread";
  }
}

TEST(Sdf, EdgeSitsAtOneHalfAndEmptyInputIsAllOutside) {
  SdfGenerator gen;
  std::vector<std::uint8_t> field;
  // A half-covered column between empty and full: its centre is on the edge.
  const std::vector<std::uint8_t> step{0, 0, 128, 255, 255};
  gen.generate(step, 5, 1, 4, field);
  const int w = 5 + 8;
  // The field is 13 wide and 9 high, and the source row is row 4. Index 4 * 13 + 4 + 2 = 58 is the
  // half-covered pixel.
  EXPECT_NEAR(field[4 * w + 4 + 2], 128, 2);
  EXPECT_LT(field[4 * w + 4 + 1], 128);
  EXPECT_GT(field[4 * w + 4 + 3], 128);

  gen.generate(std::vector<std::uint8_t>(9, 0), 3, 3, 2, field);
  // The field still held 117 bytes from the first call; it must now hold only the new zeros.
  for (std::uint8_t v : field) EXPECT_EQ(v, 0);
}

TEST(Sdf, RenderedGlyphIsPositiveInsideItsStem) {
  GlyphAtlas atlas({.width = 256, .height = 256, .spread = 6});
  auto font = testing::notoFont(TextScript::Latin);
  const AtlasGlyph g = atlas.glyph(*font, font->glyphIndex(U'I'), 64);
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.bucket, 64);
  // Across the middle row: outside, one stretch inside (the stem), outside again.
  const int y = g.y + g.height / 2;
  int crossings = 0;
  bool inside = false;
  for (int x = g.x; x < g.x + g.width; ++x) {
    const bool now = atlas.pixels()[static_cast<std::size_t>(y) * atlas.width() + x] > 127;
    // Adds one at each change of side. Starting from outside, a single stem gives one change in
    // and one out.
    crossings += now != inside;
    inside = now;
  }
  EXPECT_EQ(crossings, 2);
  EXPECT_LT(atlas.pixels()[static_cast<std::size_t>(y) * atlas.width() + g.x], 20);
}

}  // namespace
}  // namespace engine
