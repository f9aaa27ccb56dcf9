// Decoding cost of a phone-sized clip (720x1280, 30 fps) read frame by frame, as playback and
// exports read it. The clip is made with the ffmpeg tool on first run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

namespace {

constexpr int kFrames = 300;

const std::string& clip() {
  static const std::string path = [] {
    const std::filesystem::path dir = std::filesystem::path(ORVEL_BINARY_DIR) / "bench-fixtures";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "video-720x1280-10s.mp4";
    if (!std::filesystem::exists(file)) {
      const std::string tmp = file.string() + ".tmp.mp4";
      const std::string command =
          "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
          "testsrc2=s=720x1280:r=30:d=10 "
          "-c:v libx264 -preset veryfast -crf 23 -g 30 -bf 2 -pix_fmt yuv420p '" +
          tmp + "'";
      if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg is needed to make the bench clip");
      std::filesystem::rename(tmp, file);
    }
    return file.string();
  }();
  return path;
}

// Arg 0: decoder threads (0 = the codec's choice). Arg 1: maximum output width (0 = full size).
void BM_SequentialFrameAt(benchmark::State& state) {
  const engine::VideoDecoderOptions options{.maxWidth = static_cast<int>(state.range(1)),
                                            .threads = static_cast<int>(state.range(0))};
  for (auto _ : state) {
    engine::VideoDecoder decoder;
    if (!decoder.open(clip(), options)) {
      state.SkipWithError(decoder.error().c_str());
      return;
    }
    for (int i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(decoder.frameAt(i * 1000.0 / 30));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SequentialFrameAt)
    ->ArgNames({"threads", "maxWidth"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({0, 0})
    ->Args({0, 360})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Scrubbing: jumps to times in no order (seek to the keyframe before, decode forward).
void BM_RandomFrameAt(benchmark::State& state) {
  engine::VideoDecoder decoder;
  if (!decoder.open(clip())) {
    state.SkipWithError(decoder.error().c_str());
    return;
  }
  std::uint32_t x = 1;
  for (auto _ : state) {
    x = x * 1103515245u + 12345u;
    benchmark::DoNotOptimize(decoder.frameAt((x >> 8) % 10000));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomFrameAt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player at a 30 Hz clock in headless mode: the worker decodes the next picture while the
// caller is busy, so per-frame cost seen by the main thread is what is left over.
void BM_PlayerHeadless(benchmark::State& state) {
  for (auto _ : state) {
    engine::VideoPlayer player;
    player.open(clip(), true);
    for (int i = 0; i < kFrames; ++i) {
      player.update(1.0 / 30);
      benchmark::DoNotOptimize(player.frame());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlayerHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The clip is made before timing starts.
int main(int argc, char** argv) {
  clip();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
