// A preview frame's GPU work: four 720 x 1280 render targets, each cleared and drawn with one
// list of 300 textured, alpha-blended quads, waited for to the end so the figure is the whole
// frame and not just the queueing. The product's budget for this frame is 4 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/DrawList.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuReadback.h"
#include "engine/gfx/GpuYuv420.h"

namespace {

using namespace engine;

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

constexpr int kWidth = 720, kHeight = 1280, kQuads = 300;

std::shared_ptr<GpuTexture> pattern(GpuContext& gpu) {
  std::vector<std::uint8_t> rgba(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      std::uint8_t* p = &rgba[(y * 256 + x) * 4];
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t((x ^ y) & 0xff);
      p[3] = 200;
    }
  return gpu.createTexture(256, 256, rgba);
}

// Quads of side x side pixels on a fixed pseudo-random layout, so runs compare.
void buildQuads(DrawList& list, const std::shared_ptr<GpuTexture>& texture, float side) {
  list.clear();
  list.setTexture(texture);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < kQuads; ++i) {
    const float x = float(next() % (kWidth - int(side))), y = float(next() % (kHeight - int(side)));
    list.addRect(x, y, side, side, {255, std::uint8_t(next()), 255, 255});
  }
}

struct Scene {
  std::unique_ptr<GpuContext> gpu = GpuContext::createHeadless();
  std::unique_ptr<GlRenderer> renderer = std::make_unique<GlRenderer>(*gpu);
  std::shared_ptr<GpuTexture> texture = pattern(*gpu);
  std::vector<std::shared_ptr<GpuRenderTarget>> targets;
  DrawList list;
  Mat4 projection = Mat4::ortho(0, kWidth, kHeight, 0, -1, 1);

  explicit Scene(ColorFormat format) {
    for (int i = 0; i < 4; ++i)
      targets.push_back(gpu->createRenderTarget({kWidth, kHeight, format, DepthFormat::Depth16}));
  }
  void drawTargets() {
    for (auto& target : targets) {
      renderer->setTarget(*target);
      renderer->clear({0.1f, 0.1f, 0.1f, 1});
      renderer->submit(list, projection);
    }
  }
};

// Arguments: colour format (0 RGB565, 1 RGBA8), quad side in pixels.
void BM_FourTargetsFrame(benchmark::State& state) {
  Scene scene(state.range(0) == 0 ? ColorFormat::Rgb565 : ColorFormat::Rgba8);
  buildQuads(scene.list, scene.texture, float(state.range(1)));
  for (auto _ : state) {
    scene.drawTargets();
    scene.gpu->finish();
  }
  state.SetLabel(state.range(0) == 0 ? "RGB565+D16" : "RGBA8+D16");
}
BENCHMARK(BM_FourTargetsFrame)
    ->Args({0, 64})
    ->Args({1, 64})
    ->Args({0, 128})
    ->Args({0, 8})  // almost no fill: what the layer itself costs per frame
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frame while one target is read back each frame, as a recording does.
void BM_FourTargetsFrameWithReadback(benchmark::State& state) {
  Scene scene(ColorFormat::Rgb565);
  buildQuads(scene.list, scene.texture, 64);
  GpuReadback readback(*scene.gpu, 3);
  ReadbackFrame frame;
  std::uint64_t n = 0;
  for (auto _ : state) {
    scene.drawTargets();
    readback.request(*scene.targets[0], n++);
    while (readback.take(frame)) benchmark::DoNotOptimize(frame.image.rgba.data());
    scene.gpu->finish();
  }
}
BENCHMARK(BM_FourTargetsFrameWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The recording's colour conversion of one 720 x 1280 picture on the GPU, waited for; the
// counter is the CPU time of the whole process (the rasteriser's threads too) per picture, to
// set against the CPU conversion's (bench/record, BM_ConvertRgbaToYuv).
void BM_GpuYuv420(benchmark::State& state) {
  auto gpu = GpuContext::createHeadless({16, 16});
  std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
  std::uint32_t seed = 7;
  for (auto& v : rgba) v = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  auto picture = gpu->createTexture(kWidth, kHeight, rgba);
  auto planes = gpu->createRenderTarget(GpuYuv420::targetDesc(kWidth, kHeight));
  GpuYuv420 yuv(*gpu);
  yuv.convert(*picture, *planes);
  gpu->finish();
  const double before = processCpuSeconds();
  for (auto _ : state) {
    yuv.convert(*picture, *planes);
    gpu->finish();
  }
  state.counters["process_cpu_ms"] =
      (processCpuSeconds() - before) * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GpuYuv420)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU side only: filling the list each frame.
void BM_BuildList(benchmark::State& state) {
  DrawList list;
  for (auto _ : state) {
    buildQuads(list, nullptr, 64);
    benchmark::DoNotOptimize(list.vertices().data());
  }
}
BENCHMARK(BM_BuildList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
