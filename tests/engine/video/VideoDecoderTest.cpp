/*
 * Runs VideoDecoder on clips made by the videotest helpers and checks the reported info, the frame
 * returned for a time, rotation, scaling and the handling of damaged files. Most clips carry their
 * frame number in the picture, so videotest::frameIndex can read back which frame was decoded and
 * compare it with the one the requested time calls for. Each decoder is opened before frames are
 * asked for, and several tests send one decoder a chosen order of times, because going back,
 * jumping ahead and staying put are separate situations for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "VideoFixtures.h"
#include "engine/video/VideoDecoder.h"

namespace engine {
namespace {

// Which frame of a kFps clip covers time t (with frame k starting exactly at k / kFps).
int expectedIndex(double ms, int frameCount) {
  // The small addition keeps a time meant as an exact frame start from falling to the frame before
  // through rounding. At 30 frames a second, 499.9 ms gives 14.997 and so frame 14, while 500 ms
  // gives 15.
  const int k = static_cast<int>(std::floor(ms * videotest::kFps / 1000.0 + 1e-9));
  // Times outside the clip hold its first or last frame: -20 ms gives -1 and becomes 0, and 3000
  // ms in a clip of 90 frames gives 90 and becomes 89.
  return std::clamp(k, 0, frameCount - 1);
}

// Width and height are those of the coded picture, the display sizes those after turning it
// upright, so they swap at 90 and 270 degrees but not at 180.
struct InfoCase {
  const char* name;
  // A function rather than a path, so a clip is requested only when its case runs.
  std::function<std::string()> file;
  int width, height, rotation, displayWidth, displayHeight;
  double durationMs;
  const char* codec;
  bool hasAudio;
};

TEST(VideoDecoder, ReportsInfoOfEachKindOfFile) {
  const InfoCase cases[] = {
      {"portrait", videotest::portrait, 160, 284, 0, 160, 284, 3000, "h264", false},
      {"landscape", videotest::landscapeWithSound, 284, 160, 0, 284, 160, 2000, "h264", true},
      {"square", videotest::square, 160, 160, 0, 160, 160, 2000, "h264", false},
      {"rotated 90", [] { return videotest::rotated(90); }, 284, 160, 90, 160, 284, 2000, "h264",
       false},
      {"rotated 180", [] { return videotest::rotated(180); }, 284, 160, 180, 284, 160, 2000, "h264",
       false},
      {"rotated 270", [] { return videotest::rotated(270); }, 284, 160, 270, 160, 284, 2000, "h264",
       false},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(c.file())) << decoder.error();
    const VideoInfo& info = decoder.info();
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.rotation, c.rotation);
    EXPECT_EQ(info.displayWidth, c.displayWidth);
    EXPECT_EQ(info.displayHeight, c.displayHeight);
    EXPECT_NEAR(info.durationMs, c.durationMs, 1.0);
    EXPECT_NEAR(info.frameRate, videotest::kFps, 0.01);
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.hasAudio, c.hasAudio);
  }
}

TEST(VideoDecoder, DecodesHevc) {
  // Skipping ends the test here, so a machine without this encoder does not report a failure.
  if (!videotest::hasEncoder("libx265")) GTEST_SKIP() << "this ffmpeg has no HEVC encoder";
  const std::string file = videotest::make(
      "hevc", videotest::indexSource(160, 284, 2) +
                  " -c:v libx265 -preset ultrafast -crf 12 -x265-params log-level=error:keyint=15");
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(file)) << decoder.error();
  EXPECT_EQ(decoder.info().codec, "hevc");
  // Expected frames are 0, 15, 59 and 21: forward to the last of the 60 frames, then back.
  for (double ms : {0.0, 500.0, 1966.7, 700.0}) {
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame);
    EXPECT_EQ(videotest::frameIndex(*frame), expectedIndex(ms, 60)) << ms;
  }
}

TEST(VideoDecoder, FrameAtExactStartOfEveryFrameInOrder) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(videotest::portrait())) << decoder.error();
  for (int k = 0; k < 90; ++k) {
    // Most of these starts, such as 33.333 ms, have no exact double value, so the decoder must not
    // answer with the frame before.
    const double ms = k * 1000.0 / videotest::kFps;
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame) << k;
    ASSERT_EQ(videotest::frameIndex(*frame), k) << "at " << ms << " ms";
    EXPECT_NEAR(frame->startMs, ms, 0.01);
    // A frame ends exactly where the next one starts, leaving no gap between them.
    EXPECT_NEAR(frame->endMs, (k + 1) * 1000.0 / videotest::kFps, 0.01);
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(frame->height, 284);
    // Four bytes a pixel, with no padding at the row ends.
    EXPECT_EQ(frame->pixels.size(), 160u * 284u * 4u);
  }
}

TEST(VideoDecoder, FrameAtJumpsBackAndFarAheadAndClampsAtEnds) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(videotest::portrait())) << decoder.error();
  // Order matters: jumps back across and within keyframe intervals, far ahead, ends, past ends.
  const double times[] = {500,  0,    499.9,  2999, 3000,   5000, 1500, 1499, -20,  33.4,
                          2000, 1010, 1733.4, 16.6, 2966.7, 250,  1250, 900,  2500, 10};
  for (double ms : times) {
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame) << ms;
    EXPECT_EQ(videotest::frameIndex(*frame), expectedIndex(ms, 90)) << "at " << ms << " ms";
  }
  // Pseudo-random order over the whole clip.
  std::uint32_t x = 7;
  for (int i = 0; i < 60; ++i) {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same order in every
    // run. The shift below drops the low bits, which repeat in short cycles, and the remainder
    // keeps times within 0 to 2999 ms.
    x = x * 1103515245u + 12345u;
    const double ms = (x >> 8) % 3000;
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame) << ms;
    ASSERT_EQ(videotest::frameIndex(*frame), expectedIndex(ms, 90)) << "at " << ms << " ms";
  }
}

TEST(VideoDecoder, UnevenTimingKeepsEachFrameUntilTheNextOneStarts) {
  // Frames 30 and on are shown half a second late: frame 29 lasts from 966.7 to 1500 ms.
  const std::string file = videotest::make(
      "uneven", videotest::indexSource(160, 160, 3) +
                    " -vf 'setpts=(N+if(gte(N\\,30)\\,15\\,0))/30/TB' -fps_mode passthrough "
                    "-c:v libx264 -preset veryfast -crf 12 -g 15 -bf 2");
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(file)) << decoder.error();
  // The last frame, 89, starts at (89 + 15) / 30 s = 3466.7 ms and lasts one frame more.
  EXPECT_NEAR(decoder.info().durationMs, 3500, 1.0);
  // Written out by hand because expectedIndex assumes even timing. At 2000 ms an even clip would
  // show frame 60, but the 15 frames of delay make it 45.
  const std::pair<double, int> cases[] = {{966.7, 29}, {1200, 29}, {1499, 29},
                                          {1500, 30},  {3499, 89}, {100, 3},
                                          {1300, 29},  {2000, 45}, {990, 29}};
  for (auto [ms, index] : cases) {
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame);
    EXPECT_EQ(videotest::frameIndex(*frame), index) << "at " << ms << " ms";
  }
  auto held = decoder.frameAt(1000);
  EXPECT_NEAR(held->startMs, 966.67, 0.01);
  EXPECT_NEAR(held->endMs, 1500, 0.01);
}

TEST(VideoDecoder, SameIntervalReturnsTheSameFrame) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(videotest::portrait())) << decoder.error();
  auto a = decoder.frameAt(500);
  auto b = decoder.frameAt(520);
  auto c = decoder.frameAt(540);
  // Compares the pointers, not the pixels: 500 and 520 ms both lie in frame 15 and must share one
  // object, while 540 ms lies in frame 16.
  EXPECT_EQ(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(videotest::frameIndex(*a), 15);  // a stays intact while held
}

TEST(VideoDecoder, TurnsRotatedVideoUprightLikeTheFfmpegTool) {
  for (int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const std::string file = videotest::rotated(degrees);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(file)) << decoder.error();
    auto frame = decoder.frameAt(0);
    ASSERT_TRUE(frame);
    const auto reference = videotest::referenceFirstFrame(file);
    // Has to hold before the loop, which reads both buffers by the same index.
    ASSERT_EQ(reference.size(), frame->pixels.size());
    // The buffer size alone cannot show a missing turn, as 160 x 284 and 284 x 160 have equally
    // many pixels.
    EXPECT_EQ(frame->width, decoder.info().displayWidth);
    double diff = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
      diff += std::abs(int(reference[i]) - int(frame->pixels[i]));
    // The mean difference per byte, so small rounding differences in colour conversion pass while
    // a wrong turn does not.
    EXPECT_LT(diff / reference.size(), 3.0);
    // The white square of the coded top-left corner, where the turn puts it.
    const int w = frame->width, h = frame->height;
    // A quarter turn clockwise takes the top-left corner to the top right, 180 degrees to the
    // bottom right and 270 to the bottom left. Offsets 4 and w - 5 mirror each other: 4 and 155 at
    // a width of 160.
    const int cx = degrees == 90 || degrees == 180 ? w - 5 : 4;
    const int cy = degrees == 180 || degrees == 270 ? h - 5 : 4;
    EXPECT_GT(frame->pixels[(std::size_t(cy) * w + cx) * 4], 240);
  }
}

TEST(VideoDecoder, ScalesDownToTheMaximumSizeKeepingAspect) {
  struct Case {
    std::function<std::string()> file;
    int maxWidth, maxHeight, width, height;
  };
  // A limit of 0 means none, and the tighter limit decides: 142 of 284 is one half, so 160 becomes
  // 80. For the rotated clip the limit applies to the upright height of 284, not to the coded 160.
  const Case cases[] = {
      {videotest::portrait, 80, 0, 80, 142},
      {videotest::portrait, 1000, 142, 80, 142},
      {videotest::portrait, 4000, 4000, 160, 284},  // never scaled up
      {[] { return videotest::rotated(90); }, 0, 142, 80, 142},
  };
  for (const Case& c : cases) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(c.file(), {.maxWidth = c.maxWidth, .maxHeight = c.maxHeight}))
        << decoder.error();
    auto frame = decoder.frameAt(400);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_EQ(frame->pixels.size(), std::size_t(c.width) * c.height * 4);
  }
}

TEST(VideoDecoder, RefusesFilesThatAreNotPlayableVideos) {
  const std::string matroska =
      videotest::make("matroska", videotest::indexSource(160, 160, 1) +
                                      " -c:v libx264 -preset ultrafast -f matroska");
  const std::string audioOnly = videotest::make("audio-only", "-f lavfi -i 'sine=d=1' -c:a aac");
  // The Matroska file holds ordinary H.264 video, so it is refused for its container. The last
  // entry is a directory.
  const std::string files[] = {"/nonexistent/video.mp4",
                               videotest::garbage(),
                               videotest::truncated(false),
                               matroska,
                               audioOnly,
                               ORVEL_SOURCE_DIR};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    VideoDecoder decoder;
    EXPECT_FALSE(decoder.open(file));
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_NE(decoder.error().find("video"), std::string::npos) << decoder.error();
    // Asking for a frame after a failed open must give null.
    EXPECT_EQ(decoder.frameAt(0), nullptr);
  }
}

TEST(VideoDecoder, FileWithoutOneDecodablePictureGivesNoFrame) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(videotest::scrambled())) << decoder.error();  // its index is sound
  // A later or earlier time must not turn the failure into a frame.
  for (double ms : {0.0, 1500.0, 100.0}) EXPECT_EQ(decoder.frameAt(ms), nullptr) << ms;
  EXPECT_FALSE(decoder.error().empty());
}

TEST(VideoDecoder, CutShortFileGivesItsReadablePartThenHoldsTheLastFrame) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.open(videotest::truncated(true))) << decoder.error();
  auto first = decoder.frameAt(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(videotest::frameIndex(*first), 0);
  int last = 0;
  // Goes past the readable part on purpose: every later request must still return a frame.
  for (double ms = 0; ms <= 3000; ms += 100) {
    auto frame = decoder.frameAt(ms);
    ASSERT_TRUE(frame) << ms;
    const int index = videotest::frameIndex(*frame);
    // A negative index means no number could be read from the picture, so such a frame says
    // nothing about order.
    if (index >= 0) {
      EXPECT_GE(index, last) << ms;  // never goes back in time while times advance
      last = index;
    }
  }
  EXPECT_GT(last, 0);
  // Shows that the clip really is cut short, since a whole one would reach frame 89.
  EXPECT_LT(last, 89);
  ASSERT_TRUE(decoder.frameAt(100));  // and seeking back into the readable part still works
  EXPECT_EQ(videotest::frameIndex(*decoder.frameAt(100)), 3);

  // A jump straight into the lost part (the index still lists its keyframes).
  VideoDecoder fresh;
  // A new decoder is needed because the first one has already passed through the readable part and
  // could simply hold on to its last frame.
  ASSERT_TRUE(fresh.open(videotest::truncated(true)));
  auto jumped = fresh.frameAt(2900);
  ASSERT_TRUE(jumped) << fresh.error();
  // The jump must end on the same frame as the walk above, although 2900 ms would be frame 87 in
  // the whole clip.
  EXPECT_EQ(videotest::frameIndex(*jumped), last);
}

}  // namespace
}  // namespace engine
