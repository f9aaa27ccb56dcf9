// Turns an antialiased coverage bitmap into a signed distance field. Glyphs are rendered as
// plain bitmaps first and converted here, which stays correct for outlines with overlapping or
// self-intersecting contours (common in user and variable fonts).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Field convention: 0.5 (byte 128) on the edge, above 0.5 inside, below outside; one unit of
// the field (0..1) spans 2 * spread pixels, so the value reaches 0 or 1 at `spread` pixels
// from the edge. A shader gets coverage as smoothstep around 0.5.
class SdfGenerator {
 public:
  static constexpr int kMinSpread = 2;
  static constexpr int kMaxSpread = 32;

  // coverage: width * height bytes, row-major, top row first, 255 = fully inside. The output is
  // (width + 2 * spread) x (height + 2 * spread): the field needs room around the shape. Spread
  // outside [kMinSpread, kMaxSpread] is clamped. Reuses its scratch buffers across calls; not
  // safe to share between threads.
  void generate(std::span<const std::uint8_t> coverage, int width, int height, int spread,
                std::vector<std::uint8_t>& out);

  // Signed distance in pixels (positive inside) that a field byte stands for.
  static float distanceFromByte(std::uint8_t value, int spread);

 private:
  void transform(std::vector<float>& grid, int width, int height);

  std::vector<float> outer_, inner_, f_, d_, z_;
  std::vector<int> v_;
};

}  // namespace engine
