/*
 * Decodes a single video frame by running ffmpeg and compares pictures by the mean colours of a
 * grid of cells. decodeFrame turns ffmpeg's raw RGBA output into a PixelImage; blockPsnr reduces a
 * region of each picture to its cell means and turns their squared difference into decibels. The
 * regions may differ in size, since both are cut into the same number of cells.
 */
#include "PictureCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "Command.h"

namespace engine::test {

PixelImage decodeFrame(const std::filesystem::path& file, double seconds, int width, int height) {
  std::ostringstream cmd;
  cmd.precision(6);
  cmd << std::fixed << "ffmpeg -v error -nostdin -i '" << file.string() << "' -ss " << seconds
      << " -frames:v 1 -vf scale=" << width << ":" << height
      << ":flags=bilinear -f rawvideo -pix_fmt rgba - 2>/dev/null";
  CommandResult r = runCommand(cmd.str());
  PixelImage image;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  EXPECT_EQ(r.status, 0) << cmd.str();
  EXPECT_EQ(r.out.size(), bytes) << cmd.str();
  // EXPECT records a failure but does not leave the function, so the size is tested again before
  // the bytes become an image.
  if (r.status != 0 || r.out.size() != bytes) return image;
  image.width = width;
  image.height = height;
  image.rgba.assign(r.out.begin(), r.out.end());
  return image;
}

namespace {
std::vector<double> blockMeans(const PixelImage& image, Region r, int blocks) {
  std::vector<double> means(static_cast<std::size_t>(blocks) * blocks * 3, 0.0);
  for (int by = 0; by < blocks; ++by)
    for (int bx = 0; bx < blocks; ++bx) {
      // Multiplying before dividing lets neighbouring cells share their edges, without gap or
      // overlap: 100 pixels in 16 cells give 0-6, 6-12 and at last 93-100.
      const int x0 = r.x + r.width * bx / blocks, x1 = r.x + r.width * (bx + 1) / blocks;
      const int y0 = r.y + r.height * by / blocks, y1 = r.y + r.height * (by + 1) / blocks;
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          // Pixels outside the image are left out of the mean rather than counted as black; a cell
          // with none inside gets 0.
          if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
          Rgba8 p = image.at(x, y);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
          ++n;
        }
      for (int c = 0; c < 3; ++c)
        means[(static_cast<std::size_t>(by) * blocks + bx) * 3 + c] = n ? sum[c] / n : 0;
    }
  return means;
}
}  // namespace

PixelImage crop(const PixelImage& image, Region r) {
  PixelImage out;
  out.width = r.width;
  out.height = r.height;
  // The zero fill covers alpha too, so the part outside the image is transparent black.
  out.rgba.assign(static_cast<std::size_t>(r.width) * r.height * 4, 0);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const int sx = r.x + x, sy = r.y + y;
      if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
      const std::size_t from = (static_cast<std::size_t>(sy) * image.width + sx) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * r.width + x) * 4;
      std::copy_n(image.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  out.rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  return out;
}

double blockPsnr(const PixelImage& a, Region ra, const PixelImage& b, Region rb, int blocks) {
  std::vector<double> ma = blockMeans(a, ra, blocks), mb = blockMeans(b, rb, blocks);
  double mse = 0;
  for (std::size_t i = 0; i < ma.size(); ++i) mse += (ma[i] - mb[i]) * (ma[i] - mb[i]);
  mse /= static_cast<double>(ma.size());
  // Equal means would divide by zero below. Otherwise, means that all differ by 5 give an mse of
  // 25 and about 34.2 dB.
  if (mse <= 1e-9) return 99;
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace engine::test
