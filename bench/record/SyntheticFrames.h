// A cheap moving test picture for recording benchmarks: a textured pattern twice the frame
// size, seen through a window that slides every frame, so each frame differs the way camera
// motion does and making one costs only a copy.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

class SyntheticFrames {
 public:
  SyntheticFrames(int width, int height)
      : width_(width),
        height_(height),
        pattern_(std::size_t(width) * 2 * height * 2 * 4),
        frame_(std::size_t(width) * height * 4) {
    const int pw = width * 2, ph = height * 2;
    std::uint32_t noise = 12345;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double r = std::hypot(x - pw / 2.0, y - ph / 2.0);
        auto* p = &pattern_[(std::size_t(y) * pw + x) * 4];
        p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(r / 23.0) + (noise >> 29));
        p[1] = static_cast<std::uint8_t>((x * 255) / pw);
        p[2] = static_cast<std::uint8_t>(((x / 40 + y / 40) % 2) * 160 + (y * 90) / ph);
        p[3] = 255;
      }
  }

  // Frame i as tightly packed RGBA rows; valid until the next call.
  const std::uint8_t* frame(int i) {
    const std::size_t pw = std::size_t(width_) * 2;
    const int ox = (i * 3) % width_, oy = (i * 2) % height_;
    const std::size_t row = std::size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(&frame_[y * row], &pattern_[((oy + y) * pw + ox) * 4], row);
    return frame_.data();
  }

  std::size_t stride() const { return std::size_t(width_) * 4; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pattern_;
  std::vector<std::uint8_t> frame_;
};

}  // namespace bench
