// Photo decode cost: a 12-megapixel (4000 x 3000) phone-sized JPEG, decoded to RGBA at full
// size, upright from EXIF orientation 6, and at a 1920-pixel preview size. The photo is made
// here: smooth gradients with per-pixel grain, heavy (about 4 MB, the high end of phone
// photos, where entropy decoding dominates) or light (about 1 MB, a clean daylight shot).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SyntheticPhoto.h"
#include "engine/image/ImageDecoder.h"

namespace {

using orvel::bench::makePhoto;

// Inserts an EXIF APP1 with orientation 6 (little-endian TIFF) after SOI.
std::vector<std::uint8_t> withOrientation6(std::vector<std::uint8_t> jpeg) {
  const std::uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                               42,   0,    8,    0,    0,   0,   1,   0,   0x12, 0x01, 3,   0,
                               1,    0,    0,    0,    6,   0,   0,   0,   0,    0,    0,   0};
  jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
  return jpeg;
}

const std::vector<std::uint8_t>& photo() {
  static const std::vector<std::uint8_t> bytes = makePhoto(4000, 3000, 32);
  return bytes;
}

const std::vector<std::uint8_t>& cleanPhoto() {
  static const std::vector<std::uint8_t> bytes = makePhoto(4000, 3000, 4);
  return bytes;
}

void decode(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
            std::uint32_t maxSide) {
  const engine::ImageDecoder decoder({.maxSide = maxSide});
  for (auto _ : state) {
    engine::ImageResult<engine::Image> image = decoder.decode(bytes);
    if (!image.ok()) {
      state.SkipWithError(image.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(image.value().pixels().data());
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_DecodeJpeg4000x3000(benchmark::State& state) { decode(state, photo(), 0); }
void BM_DecodeJpeg4000x3000Orientation6(benchmark::State& state) {
  static const std::vector<std::uint8_t> turned = withOrientation6(photo());
  decode(state, turned, 0);
}
void BM_DecodeJpeg4000x3000To1920(benchmark::State& state) { decode(state, photo(), 1920); }
void BM_DecodeJpeg4000x3000Clean(benchmark::State& state) { decode(state, cleanPhoto(), 0); }
void BM_DecodeJpeg4000x3000CleanTo1920(benchmark::State& state) {
  decode(state, cleanPhoto(), 1920);
}

BENCHMARK(BM_DecodeJpeg4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg4000x3000Orientation6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg4000x3000To1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg4000x3000Clean)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg4000x3000CleanTo1920)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
