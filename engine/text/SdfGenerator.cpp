#include "engine/text/SdfGenerator.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kInf = 1e20f;

}  // namespace

float SdfGenerator::distanceFromByte(std::uint8_t value, int spread) {
  spread = std::clamp(spread, kMinSpread, kMaxSpread);
  return (static_cast<float>(value) / 255.0f - 0.5f) * 2.0f * static_cast<float>(spread);
}

void SdfGenerator::generate(std::span<const std::uint8_t> coverage, int width, int height,
                            int spread, std::vector<std::uint8_t>& out) {
  spread = std::clamp(spread, kMinSpread, kMaxSpread);
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int w = width + 2 * spread;
  const int h = height + 2 * spread;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Squared distance seeds: pixels fully on one side seed 0 in their own grid; partly covered
  // pixels seed both grids with how far inside the pixel the edge lies (coverage - 0.5), so the
  // edge is placed at sub-pixel precision rather than on pixel boundaries.
  outer_.assign(n, kInf);
  inner_.assign(n, 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t src = static_cast<std::size_t>(y) * width + x;
      if (src >= coverage.size()) break;
      const float a = coverage[src] / 255.0f;
      const std::size_t dst = static_cast<std::size_t>(y + spread) * w + (x + spread);
      if (a >= 1.0f) {
        outer_[dst] = 0.0f;
        inner_[dst] = kInf;
      } else if (a > 0.0f) {
        const float dOut = std::max(0.0f, 0.5f - a);
        const float dIn = std::max(0.0f, a - 0.5f);
        outer_[dst] = dOut * dOut;
        inner_[dst] = dIn * dIn;
      }
    }
  }
  transform(outer_, w, h);
  transform(inner_, w, h);

  out.resize(n);
  const float scale = 1.0f / (2.0f * static_cast<float>(spread));
  for (std::size_t i = 0; i < n; ++i) {
    const float inside = std::sqrt(inner_[i]) - std::sqrt(outer_[i]);
    const float v = std::clamp(0.5f + inside * scale, 0.0f, 1.0f);
    out[i] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
  }
}

// Exact squared Euclidean distance transform (lower envelope of parabolas), columns then rows.
void SdfGenerator::transform(std::vector<float>& grid, int width, int height) {
  const int len = std::max(width, height);
  f_.resize(len);
  d_.resize(len);
  z_.resize(len + 1);
  v_.resize(len);
  auto pass = [&](int count, auto&& at) {
    bool uniform = true;
    for (int q = 0; q < count; ++q) {
      f_[q] = at(q);
      uniform = uniform && f_[q] == f_[0];
    }
    // A line that is all seeds (0) or has no seed at all (kInf) transforms to itself; this
    // skips most of the padding around a glyph.
    if (uniform && (f_[0] == 0.0f || f_[0] >= kInf)) return;
    int k = 0;
    v_[0] = 0;
    z_[0] = -kInf;
    z_[1] = kInf;
    for (int q = 1; q < count; ++q) {
      float s;
      for (;;) {
        const int r = v_[k];
        s = ((f_[q] + static_cast<float>(q) * q) - (f_[r] + static_cast<float>(r) * r)) /
            (2.0f * static_cast<float>(q - r));
        if (s <= z_[k] && k > 0) {
          --k;
          continue;
        }
        break;
      }
      ++k;
      v_[k] = q;
      z_[k] = s;
      z_[k + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < count; ++q) {
      while (z_[k + 1] < static_cast<float>(q)) ++k;
      const float dq = static_cast<float>(q - v_[k]);
      d_[q] = dq * dq + f_[v_[k]];
    }
    for (int q = 0; q < count; ++q) at(q) = d_[q];
  };
  for (int x = 0; x < width; ++x) {
    pass(height, [&](int q) -> float& { return grid[static_cast<std::size_t>(q) * width + x]; });
  }
  for (int y = 0; y < height; ++y) {
    pass(width, [&](int q) -> float& { return grid[static_cast<std::size_t>(y) * width + q]; });
  }
}

}  // namespace engine
