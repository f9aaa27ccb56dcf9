/*
 * Pure value checks, with no scene or core: the screen's pixel size goes in, and the preview
 * texture sizes, the photo decode limit and the printed time come out.
 */
#include <gtest/gtest.h>

#include "orvel/preview/PhotoRequest.h"
#include "orvel/preview/PreviewTextures.h"

using namespace orvel;

namespace {

// One row: the screen in pixels, then the texture expected for 9:16, 4:5, 1:1 and 16:9.
struct Case {
  int width, height;
  TextureSize portrait, insta, square, landscape;
};

TEST(PreviewTextures, ScreenWidthClassesIncludingTheBoundaries) {
  // The other three sizes follow from the portrait one: for 720 x 1280 the 4:5 height is 720 * 5 /
  // 4 = 900, the square takes the width and landscape swaps the sides. For 1621 the 4:5 height is
  // 2026.25, kept as 2026.
  const Case cases[] = {
      {720, 1280, {720, 1280}, {720, 900}, {720, 720}, {1280, 720}},
      {1600, 2560, {1440, 2560}, {1440, 1800}, {1440, 1440}, {2560, 1440}},
      {1700, 3000, {1700, 3000}, {1700, 2125}, {1700, 1700}, {3000, 1700}},  // the screen's own
                                                                             // size
      {200, 356, {200, 356}, {200, 250}, {200, 200}, {356, 200}},
      {1621, 2880, {1621, 2880}, {1621, 2026}, {1621, 1621}, {2880, 1621}},  // 4:5 height cut to
                                                                             // whole
      {1620, 2880, {1440, 2560}, {1440, 1800}, {1440, 1440}, {2560, 1440}},
      // Boundaries take the larger neighbouring class.
      {240, 427, {320, 570}, {320, 400}, {320, 320}, {570, 320}},
      {401, 712, {480, 854}, {480, 600}, {480, 480}, {854, 480}},
      {601, 1068, {720, 1280}, {720, 900}, {720, 720}, {1280, 720}},
      {961, 1708, {1080, 1920}, {1080, 1350}, {1080, 1080}, {1920, 1080}},
      {1261, 2241, {1440, 2560}, {1440, 1800}, {1440, 1440}, {2560, 1440}},
  };
  for (const Case& c : cases) {
    // No two rows share a width, so the width alone names a failing row.
    auto s = previewTextureSizes(c.width, c.height);
    EXPECT_EQ(s.portrait, c.portrait) << c.width;
    EXPECT_EQ(s.instaPortrait, c.insta) << c.width;
    EXPECT_EQ(s.square, c.square) << c.width;
    EXPECT_EQ(s.landscape, c.landscape) << c.width;
  }
}

// Photos decode for the largest texture of the screen's class or the 1280 x 720 recording,
// whichever is larger, and never past the largest preview's 1920.
TEST(PreviewTextures, PhotosDecodeForTheLargestTextureTheyCanBeShownIn) {
  struct Side {
    int width, height;
    unsigned side;
  };
  // 961 x 1708 expects 1920 because its class is 1080 x 1920, larger than the screen itself. 480 x
  // 854 expects 1280 from the recording, and 1700 x 3000 is held at 1920.
  for (const Side c :
       {Side{720, 1280, 1280}, Side{480, 854, 1280}, Side{200, 356, 1280}, Side{1080, 1920, 1920},
        Side{1440, 2560, 1920}, Side{961, 1708, 1920}, Side{1700, 3000, 1920}})
    EXPECT_EQ(photoDecodeSide(c.width, c.height), c.side) << c.width << " x " << c.height;
}

// Both parts are padded with a zero, so 0 and 5 print as 00:05.
TEST(PreviewTextures, TimesAreTwoDigitMinutesAndSeconds) {
  EXPECT_EQ(minutesSeconds(1, 35), "01:35");
  EXPECT_EQ(minutesSeconds(0, 5), "00:05");
  EXPECT_EQ(minutesSeconds(12, 0), "12:00");
}

}  // namespace
