// Whole-recording throughput at the product's largest size, by encoder thread layout, and the
// colour conversion on its own (it must stay well ahead of the encoder).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "bench/record/SyntheticFrames.h"
#include "engine/core/Log.h"
#include "engine/record/Mp4Recorder.h"
#include "engine/record/RgbaToYuv.h"

namespace {

// Static initialization runs this lambda before main, so the log level is already set when the
// benchmarks start.
const bool kVerbose = [] {
  if (std::getenv("ORVEL_BENCH_DEBUG")) engine::log::setMinimumLevel(engine::LogLevel::Debug);
  return true;
}();

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kFrames = 900;

std::filesystem::path outputFile() {
  // A path from the environment is kept after the run; the fallback name carries the process id,
  // so concurrent runs don't share a file.
  if (const char* out = std::getenv("ORVEL_BENCH_OUT")) return out;
  return std::filesystem::temp_directory_path() /
         ("orvel-record-bench-" + std::to_string(getpid()) + ".mp4");
}

// range(0): encoder threads (0 = the recorder's default); range(1): 1 for slice threads.
void BM_Record900(benchmark::State& state) {
  bench::SyntheticFrames frames(kWidth, kHeight);
  const auto file = outputFile();
  for (auto _ : state) {
    engine::RecorderConfig config;
    config.width = kWidth;
    config.height = kHeight;
    // At 30 fps the 900 frames make 30 seconds of video, with a keyframe interval of 90 frames.
    config.fps = 30;
    config.videoBitrate = 5909760;
    config.keyframeIntervalSeconds = 3;
    config.outputPath = file;
    config.threads = static_cast<int>(state.range(0));
    config.threading =
        state.range(1) ? engine::VideoThreading::Slice : engine::VideoThreading::Frame;
    bool ok = false;
    // The callback holds a reference to ok, which is declared first so that it outlives the
    // recorder.
    engine::Mp4Recorder recorder(config, [&](const engine::RecordingResult& r) { ok = r.ok; });
    if (!recorder.start()) {
      state.SkipWithError("recorder did not start");
      break;
    }
    // Each frame(i) call rewrites one shared buffer, so a pointer is good only until the next
    // iteration. That copy is part of the measured time.
    for (int i = 0; i < kFrames; ++i) recorder.pushVideoFrame(frames.frame(i), frames.stride());
    recorder.finish();
    recorder.waitUntilDone();
    recorder.poll();
    if (!ok) state.SkipWithError("recording failed");
  }
  // kIsRate divides by elapsed time, here wall time: 900 frames in 3 seconds would show as 300.
  state.counters["fps"] =
      benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
  if (!std::getenv("ORVEL_BENCH_OUT")) std::filesystem::remove(file);
}
// The two products add up, giving 7 frame-threaded and 3 slice-threaded runs of one recording
// each. Wall time is used because CPU time would cover only the calling thread.
BENCHMARK(BM_Record900)
    ->ArgsProduct({{0, 4, 6, 8, 12, 16, 22}, {0}})
    ->ArgsProduct({{4, 8, 15}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ConvertRgbaToYuv(benchmark::State& state) {
  bench::SyntheticFrames frames(kWidth, kHeight);
  engine::RgbaToYuv converter(kWidth, kHeight);
  AVFrame* out = av_frame_alloc();
  out->format = AV_PIX_FMT_YUV420P;
  out->width = kWidth;
  out->height = kHeight;
  // Format and size must be set before this call, which sizes the planes from them; 0 lets the
  // library choose the alignment.
  av_frame_get_buffer(out, 0);
  // Fetched once, outside the loop, so only the conversion is timed.
  const std::uint8_t* rgba = frames.frame(7);
  for (auto _ : state) {
    converter.convert(rgba, frames.stride(), out);
    benchmark::ClobberMemory();
  }
  av_frame_free(&out);
}
BENCHMARK(BM_ConvertRgbaToYuv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
