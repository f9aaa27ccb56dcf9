/*
 * Shrinks decoded images by area averaging and turns them upright. downscaleToFit works out, for
 * each axis, which source pixels each output pixel covers and with what weight, then takes one of
 * two routes: integer arithmetic for fully opaque images, or floats weighted by alpha for the
 * rest. Both shrink a source row horizontally first and add it into the output rows it touches.
 * applyOrientation mirrors in place where the sides stay the same and builds a new image where
 * they swap.
 */
#include "engine/image/ImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

using Pixel = std::uint32_t;  // one RGBA pixel moved as a unit; byte order is preserved

Pixel load(const Image& image, std::uint32_t x, std::uint32_t y) {
  Pixel p;
  // memcpy makes no demand on alignment or type aliasing, and compilers normally reduce it to a
  // single move.
  std::memcpy(&p, image.at(x, y), sizeof p);
  return p;
}

void store(Image& image, std::uint32_t x, std::uint32_t y, Pixel p) {
  std::memcpy(image.at(x, y), &p, sizeof p);
}

// Orientations 5..8 write columns of the destination from rows of the source; walking in
// square tiles keeps both sides in cache, which matters for 12-megapixel photos.
template <typename SourceOf>
Image remapSwapped(const Image& src, SourceOf sourceOf) {
  Image dst = Image::uninitialised(src.height(), src.width());
  constexpr std::uint32_t kTile = 32;
  for (std::uint32_t ty = 0; ty < dst.height(); ty += kTile) {
    const std::uint32_t yEnd = std::min(dst.height(), ty + kTile);
    for (std::uint32_t tx = 0; tx < dst.width(); tx += kTile) {
      const std::uint32_t xEnd = std::min(dst.width(), tx + kTile);
      for (std::uint32_t y = ty; y < yEnd; ++y) {
        for (std::uint32_t x = tx; x < xEnd; ++x) {
          const auto [sx, sy] = sourceOf(x, y);
          store(dst, x, y, load(src, sx, sy));
        }
      }
    }
  }
  return dst;
}

void mirrorRows(Image& image) {
  const std::uint32_t w = image.width();
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    // Stopping at half the width swaps each pair once; going further would undo it. In a row of 5,
    // pixels 0 and 4 and then 1 and 3 change places, and 2 stays.
    for (std::uint32_t x = 0; x < w / 2; ++x) {
      const Pixel a = load(image, x, y);
      store(image, x, y, load(image, w - 1 - x, y));
      store(image, w - 1 - x, y, a);
    }
  }
}

void flipRows(Image& image) {
  const std::uint32_t h = image.height();
  std::vector<std::uint8_t> tmp(image.stride());
  // Rows swap through a one-row buffer; with an odd height the middle row stays where it is.
  for (std::uint32_t y = 0; y < h / 2; ++y) {
    std::memcpy(tmp.data(), image.row(y), image.stride());
    std::memcpy(image.row(y), image.row(h - 1 - y), image.stride());
    std::memcpy(image.row(h - 1 - y), tmp.data(), image.stride());
  }
}

// Which source pixels each output pixel covers along one axis, and by how much: output i
// takes source first[i] .. first[i] + count[i] - 1 with weights from offset[i] in weights.
struct Coverage {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> offset;
  std::vector<float> weights;
};

// Needs 1 <= dstSize <= srcSize. For 5 to 2 the scale is 2.5: output 0 spans 0 to 2.5 and takes
// sources 0, 1, 2 with weights 0.4, 0.4, 0.2; output 1 spans 2.5 to 5 and takes 2, 3, 4 with 0.2,
// 0.4, 0.4. Source 2 is shared, so neighbouring outputs may overlap by one pixel.
Coverage coverage(std::uint32_t srcSize, std::uint32_t dstSize) {
  Coverage c;
  c.first.resize(dstSize);
  c.count.resize(dstSize);
  c.offset.resize(dstSize);
  const double scale = static_cast<double>(srcSize) / dstSize;
  for (std::uint32_t i = 0; i < dstSize; ++i) {
    const double begin = i * scale;
    const double end = std::min<double>(srcSize, (i + 1) * scale);
    const auto first = static_cast<std::uint32_t>(begin);
    // ceil(end) - 1 leaves out a source pixel that merely starts where the span ends; the min
    // keeps rounding from stepping past the last pixel.
    const std::uint32_t last =
        std::min(srcSize - 1, static_cast<std::uint32_t>(std::ceil(end)) - 1);
    c.first[i] = first;
    c.count[i] = last - first + 1;
    c.offset[i] = static_cast<std::uint32_t>(c.weights.size());
    for (std::uint32_t k = first; k <= last; ++k) {
      const double cover = std::min<double>(end, k + 1) - std::max<double>(begin, k);
      // Dividing the covered length by the scale makes the weights of one output add up to about
      // 1. Rounding could make a sliver slightly negative, hence the max with zero.
      c.weights.push_back(static_cast<float>(std::max(0.0, cover) / scale));
    }
  }
  return c;
}

// Integer weights in 1/2^14 that sum to exactly 2^14 per output pixel, so a uniform area
// stays exactly its value.
constexpr int kWeightBits = 14;

std::vector<std::int32_t> fixedWeights(const Coverage& c) {
  std::vector<std::int32_t> fixed(c.weights.size());
  for (std::size_t i = 0; i < c.first.size(); ++i) {
    std::int32_t sum = 0;
    std::size_t heaviest = c.offset[i];
    for (std::size_t k = c.offset[i]; k < c.offset[i] + c.count[i]; ++k) {
      fixed[k] = static_cast<std::int32_t>(std::lround(c.weights[k] * (1 << kWeightBits)));
      sum += fixed[k];
      if (fixed[k] > fixed[heaviest]) heaviest = k;
    }
    // Rounding each weight alone can miss the total, and the largest weight hides the correction
    // best. Weights 0.4, 0.4, 0.2 round to 6554, 6554, 3277, which is 16385, so the first becomes
    // 6553.
    fixed[heaviest] += (1 << kWeightBits) - sum;
  }
  return fixed;
}

bool opaque(const Image& image) {
  const std::span<const std::uint8_t> px = image.pixels();
  std::uint8_t all = 255;
  // ANDing the alpha bytes leaves 255 only if each one is 255, with no branch in the loop.
  for (std::size_t i = 3; i < px.size(); i += 4) all &= px[i];
  return all == 255;
}

// The horizontal taps of every output pixel padded to the same count (zero weights), so the
// common near-1 and 2:1 ratios run a fixed-length inner loop the compiler can unroll.
struct PaddedTaps {
  std::uint32_t taps = 0;
  std::vector<std::uint32_t> first;
  std::vector<std::int32_t> weights;  // taps per output pixel
};

PaddedTaps padTaps(const Coverage& c, const std::vector<std::int32_t>& fixed,
                   std::uint32_t srcSize) {
  PaddedTaps p;
  p.taps = *std::max_element(c.count.begin(), c.count.end());
  p.first.resize(c.first.size());
  p.weights.assign(c.first.size() * p.taps, 0);
  for (std::size_t i = 0; i < c.first.size(); ++i) {
    // Padding must not read past the end of the row, so a window near the right edge moves left
    // and its zeros go in front. For 5 to 3 the counts are 2, 3, 2, so taps is 3; the last output
    // starts at source 3, is moved to 2, and its weights land in places 1 and 2 after a zero.
    const std::uint32_t start = std::min(c.first[i], srcSize - p.taps);
    p.first[i] = start;
    for (std::uint32_t k = 0; k < c.count[i]; ++k) {
      p.weights[i * p.taps + (c.first[i] + k - start)] = fixed[c.offset[i] + k];
    }
  }
  return p;
}

// kTaps must equal t.taps, because the weights are stepped through by kTaps. Each output gets
// three values, with alpha left out. Adding half before the shift rounds to nearest.
template <std::uint32_t kTaps>
void shrinkRowFixed(const std::uint8_t* src, const PaddedTaps& t, std::int32_t* out, int drop) {
  const std::int32_t half = 1 << (drop - 1);
  const std::size_t n = t.first.size();
  for (std::size_t x = 0; x < n; ++x) {
    const std::uint8_t* p = src + std::size_t{t.first[x]} * 4;
    const std::int32_t* w = t.weights.data() + x * kTaps;
    std::int32_t r = 0, g = 0, b = 0;
    for (std::uint32_t k = 0; k < kTaps; ++k) {
      r += w[k] * p[k * 4 + 0];
      g += w[k] * p[k * 4 + 1];
      b += w[k] * p[k * 4 + 2];
    }
    out[x * 3 + 0] = (r + half) >> drop;
    out[x * 3 + 1] = (g + half) >> drop;
    out[x * 3 + 2] = (b + half) >> drop;
  }
}

// Photos are opaque: no alpha weighting, so the whole average runs in integers. Rows shrunk
// horizontally keep 6 fractional bits (at most 255 * 64), which keeps the vertical sums of
// products with 14-bit weights inside 32 bits.
Image shrinkOpaque(const Image& image, std::uint32_t dw, std::uint32_t dh, const Coverage& xs,
                   const Coverage& ys) {
  const std::vector<std::int32_t> wx = fixedWeights(xs);
  const std::vector<std::int32_t> wy = fixedWeights(ys);
  const PaddedTaps padded = padTaps(xs, wx, image.width());
  const std::size_t rowValues = std::size_t{dw} * 3;
  std::vector<std::int32_t> shrunk(rowValues);
  std::vector<std::int32_t> acc(rowValues);
  // -1 matches no row number, so the first row is always computed. Source rows are visited in
  // ascending order, so remembering only the latest is enough to reuse one shared by two output
  // rows.
  std::int64_t shrunkRow = -1;
  Image dst = Image::uninitialised(dw, dh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    for (std::uint32_t n = 0; n < ys.count[y]; ++n) {
      const std::uint32_t sy = ys.first[y] + n;
      if (shrunkRow != sy) {
        const std::uint8_t* src = image.row(sy);
        // Dropping 8 of the 14 weight bits leaves 6 fractional bits: a uniform 200 sums to 200 *
        // 16384 and becomes 12800, which is 200 * 64.
        constexpr int kDrop = kWeightBits - 6;
        switch (padded.taps) {
          case 1:
            shrinkRowFixed<1>(src, padded, shrunk.data(), kDrop);
            break;
          case 2:
            shrinkRowFixed<2>(src, padded, shrunk.data(), kDrop);
            break;
          case 3:
            shrinkRowFixed<3>(src, padded, shrunk.data(), kDrop);
            break;
          case 4:
            shrinkRowFixed<4>(src, padded, shrunk.data(), kDrop);
            break;
          // For larger ratios the unpadded weights are used, so no time goes on zero taps; the
          // scaling and rounding match the fixed-length version.
          default:
            for (std::uint32_t x = 0; x < dw; ++x) {
              std::int32_t r = 0, g = 0, b = 0;
              const std::uint8_t* p = src + std::size_t{xs.first[x]} * 4;
              const std::int32_t* w = wx.data() + xs.offset[x];
              for (std::uint32_t k = xs.count[x]; k > 0; --k, ++w, p += 4) {
                r += *w * p[0];
                g += *w * p[1];
                b += *w * p[2];
              }
              constexpr std::int32_t kHalf = 1 << (kDrop - 1);
              shrunk[x * 3 + 0] = (r + kHalf) >> kDrop;
              shrunk[x * 3 + 1] = (g + kHalf) >> kDrop;
              shrunk[x * 3 + 2] = (b + kHalf) >> kDrop;
            }
        }
        shrunkRow = sy;
      }
      const std::int32_t w = wy[ys.offset[y] + n];
      // For a uniform white area the sum reaches 255 * 64 * 16384 = 267386880, well inside 32
      // bits.
      for (std::size_t i = 0; i < rowValues; ++i) acc[i] += w * shrunk[i];
    }
    // Removes the 14 bits of the vertical weights and the 6 fractional bits together: 12800 *
    // 16384 shifted right by 20 gives 200 again.
    constexpr int kShift = kWeightBits + 6;
    constexpr std::int32_t kHalf = 1 << (kShift - 1);
    std::uint8_t* out = dst.row(y);
    for (std::uint32_t x = 0; x < dw; ++x) {
      for (int c = 0; c < 3; ++c) {
        out[x * 4 + c] =
            static_cast<std::uint8_t>(std::min(255, (acc[x * 3 + c] + kHalf) >> kShift));
      }
      // dst starts uninitialised, so alpha has to be written even though it is constant here.
      out[x * 4 + 3] = 255;
    }
  }
  return dst;
}

}  // namespace

// Takes the image by value, so a caller that moves it in avoids a copy and orientations 2 to 4
// work on that same buffer. Orientation 1 and values outside 1 to 8 return the image unchanged.
Image applyOrientation(Image image, int orientation) {
  if (image.empty()) return image;
  const std::uint32_t w = image.width();
  const std::uint32_t h = image.height();
  struct At {
    std::uint32_t x, y;
  };
  switch (orientation) {
    case 2:
      mirrorRows(image);
      return image;
    case 3:
      // Mirroring and then flipping is a half turn.
      mirrorRows(image);
      flipRows(image);
      return image;
    case 4:
      flipRows(image);
      return image;
    case 5:
      return remapSwapped(image, [](std::uint32_t x, std::uint32_t y) { return At{y, x}; });
    case 6:
      // A quarter turn clockwise: for a 4 x 3 source, output (0, 0) reads source (0, 2), the
      // bottom left corner. x runs below the source height, so h - 1 - x can't wrap.
      return remapSwapped(image, [h](std::uint32_t x, std::uint32_t y) {
        return At{y, h - 1 - x};
      });
    case 7:
      return remapSwapped(image, [w, h](std::uint32_t x, std::uint32_t y) {
        return At{w - 1 - y, h - 1 - x};
      });
    case 8:
      // A quarter turn anticlockwise: output (0, 0) reads the top right corner of the source.
      return remapSwapped(image, [w](std::uint32_t x, std::uint32_t y) {
        return At{w - 1 - y, x};
      });
    default:
      return image;
  }
}

Image downscaleToFit(Image image, std::uint32_t maxSide) {
  const std::uint32_t longer = std::max(image.width(), image.height());
  // Returning early here also keeps zero sides away from the divisions below.
  if (maxSide == 0 || image.empty() || longer <= maxSide) return image;
  const double scale = static_cast<double>(maxSide) / longer;
  const auto fit = [scale](std::uint32_t side) {
    // At least 1, or a thin picture would vanish: 5000 x 1 fitted to 100 has scale 0.02, and its
    // height would round to 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(side * scale)));
  };
  const std::uint32_t dw = std::min(maxSide, fit(image.width()));
  const std::uint32_t dh = std::min(maxSide, fit(image.height()));
  const Coverage xs = coverage(image.width(), dw);
  const Coverage ys = coverage(image.height(), dh);
  // With no transparency the alpha weighting would change nothing, so the integer route can take
  // over.
  if (opaque(image)) return shrinkOpaque(image, dw, dh, xs, ys);

  // Source rows are shrunk horizontally into premultiplied floats (r*a, g*a, b*a, a) one at a
  // time and summed into the output row they belong to; a row on the border of two output
  // rows is kept for the second. Working memory stays at three rows.
  const std::size_t rowFloats = std::size_t{dw} * 4;
  std::vector<float> shrunk(rowFloats);
  std::vector<float> acc(rowFloats);
  std::int64_t shrunkRow = -1;
  // Does nothing if the row asked for is the one already in shrunk, which happens when two output
  // rows share a source row.
  const auto shrinkRow = [&](std::uint32_t y) {
    if (shrunkRow == y) return;
    const std::uint8_t* src = image.row(y);
    for (std::uint32_t x = 0; x < dw; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      const std::uint8_t* p = src + std::size_t{xs.first[x]} * 4;
      const float* w = xs.weights.data() + xs.offset[x];
      for (std::uint32_t n = xs.count[x]; n > 0; --n, ++w, p += 4) {
        // Weighting colour by alpha keeps hidden colours from bleeding in. Averaging opaque red
        // with a fully transparent green pixel gives r = 127.5 * 255, g = 0 and a = 127.5;
        // dividing by a later restores red 255 and green 0, with alpha rounded to 128.
        const float wa = *w * p[3];
        r += wa * p[0];
        g += wa * p[1];
        b += wa * p[2];
        a += wa;
      }
      float* out = shrunk.data() + std::size_t{x} * 4;
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out[3] = a;
    }
    shrunkRow = y;
  };

  Image dst = Image::uninitialised(dw, dh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::uint32_t n = 0; n < ys.count[y]; ++n) {
      shrinkRow(ys.first[y] + n);
      const float wt = ys.weights[ys.offset[y] + n];
      for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += wt * shrunk[i];
    }
    std::uint8_t* out = dst.row(y);
    for (std::uint32_t x = 0; x < dw; ++x) {
      const float* a = acc.data() + std::size_t{x} * 4;
      std::uint8_t* p = out + std::size_t{x} * 4;
      // This test also keeps the division below from dividing by zero.
      if (a[3] <= 0.0f) {  // fully transparent: transparent black
        std::memset(p, 0, 4);
        continue;
      }
      const float unpremultiply = 1.0f / a[3];
      for (int c = 0; c < 3; ++c) {
        // Adding 0.5 rounds to nearest, and the clamp must come before the cast, since converting
        // an out-of-range float to an 8-bit integer is undefined.
        p[c] = static_cast<std::uint8_t>(std::clamp(a[c] * unpremultiply + 0.5f, 0.0f, 255.0f));
      }
      p[3] = static_cast<std::uint8_t>(std::clamp(a[3] + 0.5f, 0.0f, 255.0f));
    }
  }
  return dst;
}

}  // namespace engine
