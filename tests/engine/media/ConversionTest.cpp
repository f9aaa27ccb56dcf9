// The GPU conversion of recorded pictures against the recorder's own CPU conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuYuv420.h"
#include "engine/record/RgbaToYuv.h"

namespace engine {
namespace {

// Noise with hard edges and full primaries in it: what shows a wrong coefficient, a shifted
// chroma filter, a swapped plane or a flipped row.
std::vector<std::uint8_t> testPicture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t noise = 2024;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // A linear congruential generator on 32 bits; unsigned overflow wraps by definition, so each
      // run gets the same picture. The low 8 bits are left out because they repeat with a short
      // period, and the colours come from bits 8, 16 and 24 upwards.
      noise = noise * 1664525u + 1013904223u;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(noise >> (8 + 8 * c));
      // The order matters in the top right corner: the blue column is written after the red rows
      // and clears red, so those pixels are blue.
      if (y < 2) p[0] = 255, p[1] = p[2] = 0;           // red top rows
      if (x == width - 1) p[0] = p[1] = 0, p[2] = 255;  // a blue right column
      p[3] = 255;
    }
  return rgba;
}

TEST(GpuConversionTest, MatchesTheRecordersConversionWithinOneLevel) {
  auto gpu = GpuContext::createHeadless({16, 16});
  GpuYuv420 yuv(*gpu);
  struct Size {
    int width, height;
  };
  for (Size s : {Size{64, 48}, Size{8, 2}, Size{40, 26}}) {
    SCOPED_TRACE(cat(s.width, " x ", s.height));
    ASSERT_TRUE(GpuYuv420::fits(s.width, s.height));
    const auto rgba = testPicture(s.width, s.height);
    auto picture = gpu->createTexture(s.width, s.height, rgba);
    auto target = gpu->createRenderTarget(GpuYuv420::targetDesc(s.width, s.height));
    yuv.convert(*picture, *target);
    const PixelImage read = target->readPixels();
    // The planes are described from a raw pointer to the pixels, so the image read back is held in
    // a named variable for as long as they are compared.
    const Yuv420Planes planes = GpuYuv420::planes(read.rgba.data(), s.width, s.height);

    RgbaToYuv cpu(s.width, s.height);
    AVFrame* want = av_frame_alloc();
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them. With alignment 0 it picks its own, so rows may be padded and are indexed by linesize,
    // not by width.
    want->format = AV_PIX_FMT_YUV420P;
    want->width = s.width;
    want->height = s.height;
    ASSERT_EQ(av_frame_get_buffer(want, 0), 0);
    cpu.convert(rgba.data(), static_cast<std::size_t>(s.width) * 4, want);
    for (int plane = 0; plane < 3; ++plane) {
      // Chroma planes have half the width and height: 64 x 48 gives 32 x 24.
      const int w = plane ? s.width / 2 : s.width, h = plane ? s.height / 2 : s.height;
      int worst = 0, worstX = 0, worstY = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int got = planes.data[plane][y * planes.stride[plane] + x];
          const int expected = want->data[plane][y * want->linesize[plane] + x];
          // Keeping only the worst pixel and its place gives one message per plane instead of one
          // per pixel.
          if (std::abs(got - expected) > worst)
            worst = std::abs(got - expected), worstX = x, worstY = y;
        }
      EXPECT_LE(worst, 1) << "plane " << plane << " at " << worstX << ", " << worstY;
    }
    av_frame_free(&want);
  }
  // The width 60 is not a multiple of 8, and the height 47 is odd.
  EXPECT_FALSE(GpuYuv420::fits(60, 48));
  EXPECT_FALSE(GpuYuv420::fits(64, 47));
}

}  // namespace
}  // namespace engine
