// The background video's sizes in each scale mode and aspect, and the zoom slider's range.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "orvel/core/Aspect.h"
#include "orvel/media/VideoSizing.h"

using namespace orvel;

namespace {

// Checks the sizing functions against tables of worked numbers. Rows for Fit, Fill and Stretch
// pass through expectSizes, which parses the aspect code, asks videoPictureSizes for the sizes and
// compares picture, recorded size and backdrop scale. The zoom test feeds already fitted picture
// sizes to videoZoomRange, together with a previous range that can come back unchanged. The last
// test covers the text names of the modes and the order in which the button steps through them.
struct SizeCase {
  const char* what;
  float W, H;  // as displayed: a phone clip stored sideways arrives turned upright
  const char* code;
  // A row gives both sizes or neither, because expectSizes looks only at picture before it reads
  // the two. An empty pair means that the mode sets no size for this shape and aspect.
  std::optional<engine::Vec2> picture, recorded;
  float backdrop;
};

void expectSizes(VideoScaleMode mode, const std::vector<SizeCase>& cases) {
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.W << "x" << c.H << " aspect " << c.code);
    // The parsed aspect is dereferenced unchecked, so a row's code must be one that parseAspect
    // knows.
    VideoPictureSizes s = videoPictureSizes(c.W, c.H, *parseAspect(c.code), mode);
    // These are ASSERTs because the optionals are dereferenced below. A mismatch leaves the
    // function, and the remaining rows are not checked.
    ASSERT_EQ(s.picture.has_value(), c.picture.has_value());
    ASSERT_EQ(s.recorded.has_value(), c.recorded.has_value());
    if (c.picture) {
      EXPECT_NEAR(s.picture->x, c.picture->x, 0.01);
      EXPECT_NEAR(s.picture->y, c.picture->y, 0.01);
      EXPECT_NEAR(s.recorded->x, c.recorded->x, 0.01);
      EXPECT_NEAR(s.recorded->y, c.recorded->y, 0.01);
    }
    // Stays outside the if: a row without sizes still has a backdrop scale to compare. The
    // tolerance allows for expected values rounded to four decimals, such as 1.3333.
    EXPECT_NEAR(s.backdropScale, c.backdrop, 1e-3);
  }
}

using V = engine::Vec2;

// Fit keeps the clip's proportions inside the frame: 1080 x 1920 in a frame 900 tall is 900 * 1080
// / 1920 = 506.25 wide. Only the portrait rows of aspect "1" record another size than they show,
// 720 x 1280. The backdrop scale depends on the clip's stored size too: in aspect "1" a 1080-wide
// portrait clip gets 1.3333 and a 720-wide one 2, both 1440 wide.
TEST(VideoSizing, FitSizesThePictureAndTheBackdropByShapeAndAspect) {
  expectSizes(VideoScaleMode::Fit,
              {
                  {"portrait", 1080, 1920, "0", V{720, 1280}, V{720, 1280}, 1.3333f},
                  {"portrait", 1080, 1920, "1", V{506.25f, 900}, V{720, 1280}, 1.3333f},
                  {"portrait", 1080, 1920, "2", V{405, 720}, V{405, 720}, 0.6667f},
                  {"portrait", 1080, 1920, "3", V{227.81f, 405}, V{227.81f, 405}, 3.1605f},
                  {"rotated phone clip", 720, 1280, "1", V{506.25f, 900}, V{720, 1280}, 2},
                  {"landscape", 1920, 1080, "0", V{720, 405}, V{720, 405}, 1.3333f},
                  {"landscape", 1920, 1080, "1", V{720, 405}, V{720, 405}, 1.3333f},
                  {"landscape", 1920, 1080, "2", V{720, 405}, V{720, 405}, 0.6667f},
                  {"landscape", 1920, 1080, "3", V{720, 405}, V{720, 405}, 1},
                  {"square", 480, 480, "0", V{720, 720}, V{720, 720}, 3.75f},
                  {"square", 480, 480, "1", V{720, 720}, V{720, 720}, 3.75f},
                  {"square", 480, 480, "2", V{720, 720}, V{720, 720}, 1.5f},
              });
}

// Landscape clips in "0" and "1" are scaled to a height of 1280, so 16:9 becomes 1280 * 16 / 9 =
// 2275.56 wide, while in "2" the height is 720 and the width 1280. Portrait 9:16 clips are 720 x
// 1280 in all four aspects.
TEST(VideoSizing, FillCoversTheFrameAndLeavesASquareIn45AsItWas) {
  expectSizes(VideoScaleMode::Fill,
              {
                  {"portrait", 1080, 1920, "0", V{720, 1280}, V{720, 1280}, 1},
                  {"portrait 3:4", 480, 640, "0", V{960, 1280}, V{960, 1280}, 1},
                  {"portrait", 1080, 1920, "1", V{720, 1280}, V{720, 1280}, 1},
                  {"portrait", 1080, 1920, "2", V{720, 1280}, V{720, 1280}, 1},
                  {"portrait", 1080, 1920, "3", V{720, 1280}, V{720, 1280}, 1},
                  {"landscape", 1920, 1080, "0", V{2275.56f, 1280}, V{2275.56f, 1280}, 1},
                  {"landscape", 1920, 1080, "1", V{2275.56f, 1280}, V{2275.56f, 1280}, 1},
                  {"landscape", 1920, 1080, "2", V{1280, 720}, V{1280, 720}, 1},
                  {"landscape", 1920, 1080, "3", V{720, 405}, V{720, 405}, 1},
                  {"square", 480, 480, "0", V{1280, 1280}, V{1280, 1280}, 1},
                  {"square", 480, 480, "1", std::nullopt, std::nullopt, 1},
                  {"square", 480, 480, "2", V{720, 720}, V{720, 720}, 1},
                  {"square", 480, 480, "3", V{720, 720}, V{720, 720}, 1},
              });
}

TEST(VideoSizing, StretchFillsTheFrameWhateverTheShapeAnd45UsesThePortraitFrame) {
  std::vector<SizeCase> cases;
  // The first element names std::pair, which lets the braced ones after it convert. The f suffixes
  // keep W and H floats, as a double would not narrow into SizeCase's braces.
  for (auto [W, H] : {std::pair{1080.0f, 1920.0f}, {1920.0f, 1080.0f}, {480.0f, 480.0f}}) {
    cases.push_back({"any", W, H, "0", V{720, 1280}, V{720, 1280}, 1});
    cases.push_back({"any", W, H, "1", V{720, 1280}, V{720, 1280}, 1});
    cases.push_back({"any", W, H, "2", V{720, 720}, V{720, 720}, 1});
    cases.push_back({"any", W, H, "3", V{720, 405}, V{720, 405}, 1});
  }
  expectSizes(VideoScaleMode::Stretch, cases);
}

TEST(VideoSizing, ZoomRangeEdges) {
  const V canvas{720, 1280};
  // No other row expects 11 to 22, so seeing it in a result shows that the previous range was
  // passed through.
  const VideoZoomRange previous{11, 22, true};
  struct Case {
    const char* what;
    V picture, canvas;
    VideoZoomRange expected;
  } cases[] = {
      {"a 9:16 clip fills the canvas: 1.5 times by height",
       {720, 1280},
       canvas,
       {1280, 1920, false}},
      {"a 16:9 clip, widths equal", {720, 405}, canvas, {405, 1280, false}},
      {"narrow, heights equal", {405, 1280}, canvas, {405, 720, true}},
      {"620.9 wide is below the middle band", {620.9f, 1280}, canvas, {620.9f, 720, true}},
      {"621 wide is in the middle band", {621, 1280}, canvas, {621, 1080, true}},
      {"819 wide is in the middle band", {819, 1280}, canvas, {819, 1080, true}},
      {"wider than the canvas: by height", {2275.56f, 1280}, canvas, {2275.56f, 1080, false}},
      {"1101 tall is in the middle band", {720, 1101}, canvas, {1101, 1651.5f, false}},
      {"1399 tall is in the middle band", {720, 1399}, canvas, {1399, 2098.5f, false}},
      {"1400 tall, taller than the canvas: by width", {720, 1400}, canvas, {720, 1080, true}},
      {"a fraction taller than the canvas keeps a range upwards",
       {720.6f, 1280.4f},
       canvas,
       {1280.4f, 1920.6f, false}},
      {"square canvas, square picture", {720, 720}, {720, 720}, {720, 1080, false}},
      {"no rule applies: the previous range stays", {500, 500}, canvas, previous},
  };
  // When the picture matches the canvas in one direction, the other sets the range. At 405 x 1280
  // the width may grow from 405 to the canvas's 720. Near the canvas's own size that would leave
  // little room, so from 621 wide the upper end is 1080, 1.5 times 720. By height, 1101 likewise
  // goes up to 1.5 times itself, 1651.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoZoomRange r = videoZoomRange(c.picture, c.canvas, previous);
    // The tolerance must stay well below 0.1, the gap between the 620.9 and 621 rows on either
    // side of the band's edge.
    EXPECT_NEAR(r.minZoom, c.expected.minZoom, 0.01);
    EXPECT_NEAR(r.maxZoom, c.expected.maxZoom, 0.01);
    EXPECT_EQ(r.byWidth, c.expected.byWidth);
  }
}

TEST(VideoSizing, ModeNamesAndTheButtonCycle) {
  EXPECT_EQ(videoScaleModeName(VideoScaleMode::Fit), "ScaleToFit");
  EXPECT_EQ(videoScaleModeName(VideoScaleMode::Fill), "ScaleAndCrop");
  EXPECT_EQ(videoScaleModeName(VideoScaleMode::Stretch), "StretchToFill");
  // Names and modes must convert both ways without loss, so a new mode needs an entry in both
  // functions and in this list.
  for (auto m : {VideoScaleMode::Fit, VideoScaleMode::Fill, VideoScaleMode::Stretch})
    EXPECT_EQ(videoScaleModeFromName(videoScaleModeName(m)), m);
  EXPECT_EQ(videoScaleModeFromName(""), VideoScaleMode::Fit);
  // The three steps close a loop, so repeated presses reach each mode and return to Fit.
  EXPECT_EQ(nextVideoScaleMode(VideoScaleMode::Fit), VideoScaleMode::Fill);
  EXPECT_EQ(nextVideoScaleMode(VideoScaleMode::Fill), VideoScaleMode::Stretch);
  EXPECT_EQ(nextVideoScaleMode(VideoScaleMode::Stretch), VideoScaleMode::Fit);
}

}  // namespace
