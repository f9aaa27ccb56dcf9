// Comparing pictures in tests: a video's frame decoded independently by the ffmpeg command line,
// and how alike two regions of pictures are, measured on block means so that the scalers' and
// colour converters' small differences do not count while a wrong picture, time or placement
// does.
#pragma once

#include <filesystem>

#include "engine/gfx/GfxTypes.h"

namespace engine::test {

// The frame of `file` shown at `seconds` (display orientation, the ffmpeg tool's own turning),
// scaled to width x height. A decode that fails is a test failure (and gives an empty image).
PixelImage decodeFrame(const std::filesystem::path& file, double seconds, int width, int height);

struct Region {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top
};

// Region r of `image` as a picture of its own; the part outside the image is left black.
PixelImage crop(const PixelImage& image, Region r);

// PSNR in dB of the block means (blocks x blocks cells, RGB) of region ra of a against region
// rb of b; 99 for identical means.
double blockPsnr(const PixelImage& a, Region ra, const PixelImage& b, Region rb, int blocks = 16);

}  // namespace engine::test
