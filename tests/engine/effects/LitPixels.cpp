/*
 * Counts the pixels of a frame with at least one colour channel above the threshold; alpha plays
 * no part.
 */
#include "LitPixels.h"

namespace engine::test {

int litPixels(const PixelImage& image, int threshold) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgba8 p = image.at(x, y);
      n += p.r > threshold || p.g > threshold || p.b > threshold;
    }
  return n;
}

}  // namespace engine::test
