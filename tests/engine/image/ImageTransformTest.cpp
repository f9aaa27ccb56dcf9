/*
 * Checks applyOrientation and downscaleToFit on images whose expected pixels can be worked out by
 * hand. The orientation tests give each pixel its own value, so a misplaced one shows up; the
 * scaling tests use plain colours, where the right average is known.
 */
#include "engine/image/ImageTransform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"

namespace engine {
namespace {

// 3 x 2, every pixel distinct: pixel (x, y) has red = 10 * y + x.
Image numbered() {
  Image image(3, 2);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) {
      std::uint8_t* p = image.at(x, y);
      p[0] = static_cast<std::uint8_t>(10 * y + x);
      p[3] = 255;
    }
  }
  return image;
}

// Flattens the red channel row by row, so a whole result compares against one list in the table.
std::vector<int> reds(const Image& image) {
  std::vector<int> out;
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    for (std::uint32_t x = 0; x < image.width(); ++x) out.push_back(image.at(x, y)[0]);
  }
  return out;
}

// Source, as seen:  0  1  2
//                  10 11 12
TEST(ImageTransform, EachOrientationMovesEveryPixelWhereTheDisplayExpectsIt) {
  struct Case {
    int orientation;
    std::uint32_t width, height;
    std::vector<int> rows;
  };
  // For orientation 6, a clockwise quarter turn, the left column read upwards becomes the top row:
  // 10, 0. Values 5 to 8 swap width and height. 0 and 9 lie outside the valid range and must leave
  // the image as it is.
  const Case cases[] = {
      {1, 3, 2, {0, 1, 2, 10, 11, 12}}, {2, 3, 2, {2, 1, 0, 12, 11, 10}},
      {3, 3, 2, {12, 11, 10, 2, 1, 0}}, {4, 3, 2, {10, 11, 12, 0, 1, 2}},
      {5, 2, 3, {0, 10, 1, 11, 2, 12}}, {6, 2, 3, {10, 0, 11, 1, 12, 2}},
      {7, 2, 3, {12, 2, 11, 1, 10, 0}}, {8, 2, 3, {2, 12, 1, 11, 0, 10}},
      {0, 3, 2, {0, 1, 2, 10, 11, 12}}, {9, 3, 2, {0, 1, 2, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    const Image out = applyOrientation(numbered(), c.orientation);
    EXPECT_EQ(out.width(), c.width) << c.orientation;
    EXPECT_EQ(out.height(), c.height) << c.orientation;
    EXPECT_EQ(reds(out), c.rows) << c.orientation;
  }
}

TEST(ImageTransform, TurnsOfLargeImagesCrossTileEdgesIntact) {
  Image image(70, 33);  // not a multiple of the tile size either way
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      // The number fills all four bytes, so alpha is checked too. It is unique because x stays
      // below 1000.
      const std::uint32_t v = y * 1000 + x;
      std::memcpy(image.at(x, y), &v, 4);
    }
  }
  const Image turned = applyOrientation(image, 6);
  ASSERT_EQ(turned.width(), 33u);
  ASSERT_EQ(turned.height(), 70u);
  for (std::uint32_t y = 0; y < turned.height(); ++y) {
    for (std::uint32_t x = 0; x < turned.width(); ++x) {
      std::uint32_t v;
      std::memcpy(&v, turned.at(x, y), 4);
      // A clockwise turn takes (x, y) from source column y, row 32 - x. The top-left pixel must
      // therefore hold 32000, the source's bottom-left.
      ASSERT_EQ(v, (image.height() - 1 - x) * 1000 + y) << x << "," << y;
    }
  }
  // Orientation 8 undoes 6 and 1 changes nothing, so the original must return.
  EXPECT_EQ(applyOrientation(applyOrientation(turned, 8), 1), image);
}

TEST(ImageTransform, DownscaleAveragesAreasAndKeepsAspect) {
  Image image(4, 2);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  const std::uint8_t white[4] = {255, 255, 255, 255};
  for (std::uint32_t y = 0; y < 2; ++y) {
    // Each 2 x 2 block holds two black and two white pixels and averages 127.5; picking a single
    // pixel would give 0 or 255.
    for (std::uint32_t x = 0; x < 4; ++x) std::memcpy(image.at(x, y), x % 2 ? white : black, 4);
  }
  const Image half = downscaleToFit(image, 2);
  ASSERT_EQ(half.width(), 2u);
  ASSERT_EQ(half.height(), 1u);
  for (std::uint32_t x = 0; x < 2; ++x) {
    EXPECT_NEAR(half.at(x, 0)[0], 128, 1);
    EXPECT_EQ(half.at(x, 0)[3], 255);
  }

  // The height is 333 * 100 / 1000 = 33.3, cut to 33. The last pixel is checked as well, where an
  // area running past the edge would show.
  const Image odd = downscaleToFit(test::filled(1000, 333, test::kRed), 100);
  EXPECT_EQ(odd.width(), 100u);
  EXPECT_EQ(odd.height(), 33u);
  EXPECT_EQ(std::memcmp(odd.at(99, 32), test::kRed, 4), 0);

  EXPECT_EQ(downscaleToFit(image, 4), image) << "never enlarges or touches a fitting image";
  EXPECT_EQ(downscaleToFit(image, 0), image);
  // The scaled height would be 0.002, yet a side must not fall below 1.
  EXPECT_EQ(downscaleToFit(test::filled(5000, 1, test::kRed), 10).height(), 1u);
}

TEST(ImageTransform, DownscaleDoesNotBleedTheColourOfTransparentPixels) {
  Image image(2, 1);
  // Colour has to be weighted by alpha: the clear pixel adds nothing, so red stays 255. A plain
  // mean would give about 128 of both red and green. Alpha itself averages to 127.5.
  const std::uint8_t clearGreen[4] = {0, 255, 0, 0};
  std::memcpy(image.at(0, 0), test::kRed, 4);
  std::memcpy(image.at(1, 0), clearGreen, 4);
  const Image one = downscaleToFit(image, 1);
  const std::uint8_t* p = one.at(0, 0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[3], 128, 1);
}

}  // namespace
}  // namespace engine
