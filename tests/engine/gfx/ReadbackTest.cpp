/*
 * Checks that pictures rendered on the GPU come back in request order, whole and under their own
 * frame number. Each test clears a target to a colour computed from the frame number, requests or
 * submits the target for reading, and later recomputes that colour to judge the image it takes
 * out. take() is called until it yields nothing, and finish() comes before the final drain so that
 * outstanding frames can be collected too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GpuFixture.h"
#include "engine/gfx/GpuFrameReader.h"
#include "engine/gfx/GpuReadback.h"

namespace engine {
namespace {

using ReadbackTest = GpuTest;

// A colour per frame that survives RGB565 exactly: multiples of 8 on the 5-bit channels,
// of 4 on the 6-bit one, expanded the way the GPU expands them.
Rgba8 frameColor(std::uint64_t frame) {
  // The blue level alone differs for 32 frames in a row, so no two frames of one test share a
  // colour and a swapped picture shows up. Frame 5 gives levels 15, 35 and 26, which expand to
  // 123, 141 and 213. The division truncates, hence the tolerance of 1 where these colours are
  // compared.
  const int r5 = int(frame * 3 % 32), g6 = int(frame * 7 % 64), b5 = int(31 - frame % 32);
  return {std::uint8_t(r5 * 255 / 31), std::uint8_t(g6 * 255 / 63), std::uint8_t(b5 * 255 / 31),
          255};
}

TEST_F(ReadbackTest, FramesArriveInOrderWithinTheRingsLatency) {
  for (int slots : {2, 3}) {
    for (ColorFormat format : {ColorFormat::Rgba8, ColorFormat::Rgb565}) {
      SCOPED_TRACE(cat(slots, " slots, ", colorFormatName(format)));
      auto target = gpu().createRenderTarget({24, 16, format, DepthFormat::Depth16});
      GpuReadback readback(gpu(), slots);
      std::vector<ReadbackFrame> got;
      ReadbackFrame frame;
      constexpr std::uint64_t kFrames = 12;
      for (std::uint64_t n = 0; n < kFrames; ++n) {
        renderer().setTarget(*target);
        renderer().clear(toColor(frameColor(n)));
        // Only the top-left corner differs from the clear, to catch flipped rows.
        DrawList marker;
        marker.addRect(0, 0, 1, 1, {255, 255, 255, 255});
        renderer().submit(marker, pixels(*target));
        readback.request(*target, n);
        while (readback.take(frame)) got.push_back(frame);
        // Frame n - (slots - 1) must be out by now.
        if (n + 1 >= std::uint64_t(slots)) {
          // With 3 slots the first check comes at n = 2 and wants 2 + 2 - 3 = 1 frame. The guard
          // above also keeps this unsigned expression from wrapping at n = 0.
          EXPECT_GE(got.size(), n + 2 - slots) << "at frame " << n;
        }
        EXPECT_LE(readback.pending(), std::size_t(slots));
      }
      readback.finish();
      while (readback.take(frame)) got.push_back(frame);
      EXPECT_EQ(readback.pending(), 0u);
      ASSERT_EQ(got.size(), kFrames);
      for (std::uint64_t n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(cat("frame ", n));
        EXPECT_EQ(got[n].frame, n);
        ASSERT_EQ(got[n].image.width, 24);
        ASSERT_EQ(got[n].image.height, 16);
        // The corner opposite the marker, so it must still hold the clear colour.
        EXPECT_TRUE(pixelNear(got[n].image.at(23, 15), frameColor(n), 1));
        EXPECT_EQ(got[n].image.at(0, 0), (Rgba8{255, 255, 255, 255}));
      }
    }
  }
}

TEST_F(ReadbackTest, FramesNobodyTookAreKeptAndTargetsMayChangeSize) {
  auto small = gpu().createRenderTarget({4, 4});
  auto large = gpu().createRenderTarget({16, 8});
  GpuReadback readback(gpu(), 2);
  for (std::uint64_t n = 0; n < 5; ++n) {
    GpuRenderTarget& target = n % 2 ? *large : *small;
    renderer().setTarget(target);
    renderer().clear(toColor(frameColor(n)));
    readback.request(target, 100 + n);
  }
  // Nothing has been taken yet, so five requests are held although there are only two slots.
  // Requests beyond the slot count must neither fail nor push out older pictures.
  EXPECT_EQ(readback.pending(), 5u);
  readback.finish();
  ReadbackFrame frame;
  for (std::uint64_t n = 0; n < 5; ++n) {
    ASSERT_TRUE(readback.take(frame));
    EXPECT_EQ(frame.frame, 100 + n);
    EXPECT_EQ(frame.image.width, n % 2 ? 16 : 4);
    // Pixel (3, 3) exists in both sizes: it is the last one of the 4 x 4 target.
    EXPECT_TRUE(pixelNear(frame.image.at(3, 3), frameColor(n), 1));
  }
  EXPECT_FALSE(readback.take(frame));
  EXPECT_THROW(GpuReadback(gpu(), 1), std::invalid_argument);
}

TEST_F(ReadbackTest, TheFrameReaderHandsOverEveryPictureOfARingInOrderAndUntouched) {
  // One reader serves both formats below, so it has to stay usable after the finish() that ends
  // the first round.
  auto reader = GpuFrameReader::create(gpu(), 2);
  ASSERT_NE(reader, nullptr) << "a headless context shares with a reader thread";
  for (ColorFormat format : {ColorFormat::Rgba8, ColorFormat::Rgb565}) {
    SCOPED_TRACE(colorFormatName(format));
    std::vector<std::shared_ptr<GpuRenderTarget>> ring;
    for (int i = 0; i < 3; ++i)
      ring.push_back(gpu().createRenderTarget({24, 16, format, DepthFormat::None}));
    std::vector<ReadbackFrame> got;
    ReadbackFrame frame;
    constexpr std::uint64_t kFrames = 20;
    for (std::uint64_t n = 0; n < kFrames; ++n) {
      // Three targets take turns, so frame 3 reuses the target of frame 0 and the wait below
      // starts to matter.
      GpuRenderTarget& target = *ring[n % ring.size()];
      // Drawing over a target still being read would hand over the wrong picture.
      reader->waitFor(target);
      renderer().setTarget(target);
      renderer().clear(toColor(frameColor(n)));
      DrawList marker;
      marker.addRect(0, 0, 1, 1, {255, 255, 255, 255});
      renderer().submit(marker, pixels(target));
      reader->submit(target, n);
      while (reader->take(frame)) got.push_back(frame);
    }
    reader->finish();
    while (reader->take(frame)) got.push_back(frame);
    ASSERT_EQ(got.size(), kFrames);
    for (std::uint64_t n = 0; n < kFrames; ++n) {
      SCOPED_TRACE(cat("frame ", n));
      EXPECT_EQ(got[n].frame, n);
      ASSERT_EQ(got[n].image.width, 24);
      ASSERT_EQ(got[n].image.height, 16);
      EXPECT_TRUE(pixelNear(got[n].image.at(23, 15), frameColor(n), 1));
      EXPECT_EQ(got[n].image.at(0, 0), (Rgba8{255, 255, 255, 255}));
    }
  }
}

}  // namespace
}  // namespace engine
