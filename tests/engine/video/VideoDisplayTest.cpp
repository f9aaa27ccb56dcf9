/*
 * Table tests for placing a video in a target area and for the names of the scale modes. Each row
 * feeds sizes and a mode to layoutVideo and compares two rectangles: uv, the part of the picture
 * used as fractions of 1, and draw, where it lands in target units. The name test turns each
 * listed name into a mode and back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/video/VideoDisplay.h"

namespace engine {
namespace {

// The tolerance covers table values rounded to a few decimals, such as 106.4789. A NaN in any
// field fails too, because no comparison with NaN holds.
void expectRect(const VideoRect& actual, const VideoRect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.width, expected.width, 1e-3);
  EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

TEST(VideoDisplay, LaysOutEachModeForEachShape) {
  using M = VideoScaleMode;
  constexpr VideoRect kWhole{0, 0, 1, 1};
  struct Case {
    float vw, vh, tw, th;
    M mode;
    VideoRect uv, draw;
  };
  // Fill worked through for 1920x1080 in 720x1280: scaling by 1280/1080 makes the picture 2275.56
  // wide, of which 720 fit. So uv.width is 720/2275.56 = 0.316406, and uv.x is half the rest,
  // 0.341797.
  const Case cases[] = {
      // Same shape: every mode covers the target with the whole picture.
      {1080, 1920, 720, 1280, M::Fit, kWhole, {0, 0, 720, 1280}},
      {1080, 1920, 720, 1280, M::FillAndCrop, kWhole, {0, 0, 720, 1280}},
      // Landscape into portrait: fit letterboxes, fill crops the sides, stretch distorts.
      {1920, 1080, 720, 1280, M::Fit, kWhole, {0, 437.5f, 720, 405}},
      {1920, 1080, 720, 1280, M::FillAndCrop, {0.341797f, 0, 0.316406f, 1}, {0, 0, 720, 1280}},
      {1920, 1080, 720, 1280, M::Stretch, kWhole, {0, 0, 720, 1280}},
      // Portrait into a wider target: fit pillarboxes, fill crops top and bottom.
      {160, 284, 720, 900, M::Fit, kWhole, {106.4789f, 0, 507.0423f, 900}},
      {160, 284, 720, 900, M::FillAndCrop, {0, 0.147887f, 1, 0.704225f}, {0, 0, 720, 900}},
      // Square into 4:5.
      {160, 160, 720, 900, M::Fit, kWhole, {0, 90, 720, 720}},
      {160, 160, 720, 900, M::FillAndCrop, {0.1f, 0, 0.8f, 1}, {0, 0, 720, 900}},
      // Degenerate sizes draw nothing.
      {0, 160, 720, 900, M::Fit, kWhole, {0, 0, 0, 0}},
      {160, 160, 720, -1, M::Stretch, kWhole, {0, 0, 0, 0}},
      {std::numeric_limits<float>::quiet_NaN(),
       160,
       720,
       900,
       M::FillAndCrop,
       kWhole,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Failures are reported from inside expectRect, so the trace is what tells which row broke.
    SCOPED_TRACE(testing::Message() << c.vw << "x" << c.vh << " in " << c.tw << "x" << c.th << " "
                                    << videoScaleModeName(c.mode));
    const VideoLayout layout = layoutVideo(c.vw, c.vh, c.tw, c.th, c.mode);
    expectRect(layout.uv, c.uv);
    expectRect(layout.draw, c.draw);
  }
}

TEST(VideoDisplay, ModeNamesRoundTripAndUnknownNamesAreRefused) {
  for (std::string_view name : videoScaleModeNames()) {
    const auto mode = videoScaleModeFromName(name);
    ASSERT_TRUE(mode) << name;
    EXPECT_EQ(videoScaleModeName(*mode), name);
  }
  // Without this count, an empty list would let the loop above pass without checking anything.
  EXPECT_EQ(videoScaleModeNames().size(), 3u);
  EXPECT_FALSE(videoScaleModeFromName("Fit"));
  EXPECT_FALSE(videoScaleModeFromName(""));
}

}  // namespace
}  // namespace engine
