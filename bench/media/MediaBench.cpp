// A whole headless recording of a scene of a few images (render, readback, conversion, encoding)
// at the product's largest size, next to the ffmpeg command line encoding the same 900 pictures
// with the same settings in the same run; and the peak memory of both.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuReadback.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MovieRecorder.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"

namespace {

// Renders one looping scene and times what becomes of its pictures. The first benchmark records it
// with the engine, notes the process's peak memory, then renders one more cycle into memory and
// pipes those pictures over and over to an ffmpeg process. That order matters, since the stored
// cycle would otherwise count towards the recorder's peak. The second benchmark only renders and
// reads back, for comparison. Both report wall time they measure themselves, leaving scene
// building out.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kFrames = 900;
constexpr int kCycle = 30;  // the scene repeats every second, so 30 pictures stand for all 900

using namespace engine;
namespace fs = std::filesystem;

// The seed changes the pattern, so the five images differ. Red and green wrap at 256, while blue
// stays between 28 and 228 and so always fits the byte it is converted to.
std::shared_ptr<Texture> photo(int seed) {
  const int w = 480, h = 640;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>((x * (seed + 1)) ^ y);
      p[1] = static_cast<std::uint8_t>(y / 3 + seed * 40);
      p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y * seed) * 0.02));
      p[3] = 255;
    }
  auto t = std::make_shared<Texture>(w, h);
  t->setPixels(w, h, rgba);
  return t;
}

// Four photos drifting on a loop of one second over a full-screen backdrop.
struct Drift : Component {
  std::vector<Object*> photos;
  void update() override {
    // The position depends only on the frame count modulo 30, so frames 1 and 31 are placed
    // identically, which the reuse of 30 stored pictures relies on. Frame 15 gives a phase of pi
    // and puts photo 0 at about (-120, 0).
    double phase = static_cast<double>(world()->frameCount() % kCycle) / kCycle * 2 * M_PI;
    for (std::size_t i = 0; i < photos.size(); ++i)
      photos[i]->transform().setAnchoredPosition(
          {static_cast<float>(120 * std::cos(phase + i)),
           static_cast<float>(200 * std::sin(phase + 2 * i))});
  }
};

void buildScene(World& world) {
  Object* canvas = world.createObject("Canvas");
  canvas->transform().setRect(true);
  canvas->addComponent<Canvas>();
  auto* drift = canvas->addComponent<Drift>();
  Object* back = world.createObject("Back", canvas);
  back->transform().setAnchorMin({0, 0});
  back->transform().setAnchorMax({1, 1});
  // Anchored to the parent's corners with no extra size, the backdrop fills the canvas. The photos
  // below have both anchors at the centre, so their size delta is their actual size.
  back->transform().setSizeDelta({0, 0});
  back->addComponent<UiRawImage>()->texture = photo(7);
  for (int i = 0; i < 4; ++i) {
    Object* o = world.createObject("Photo" + std::to_string(i), canvas);
    o->transform().setAnchorMin({0.5f, 0.5f});
    o->transform().setAnchorMax({0.5f, 0.5f});
    o->transform().setSizeDelta({360, 480});
    o->addComponent<UiRawImage>()->texture = photo(i);
    drift->photos.push_back(o);
  }
}

double peakMb(int who) {
  rusage u{};
  getrusage(who, &u);
  // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so when it is
  // read decides what it covers.
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Record900FramesNextToFfmpeg(benchmark::State& state) {
  const fs::path dir =
      fs::temp_directory_path() / ("orvel-media-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (auto _ : state) {
    World world;
    RenderSystem render(world, {.screenWidth = kWidth, .screenHeight = kHeight});
    buildScene(world);
    auto* recorder = world.createObject("Recorder")->addComponent<MovieRecorder>();
    recorder->width = kWidth;
    recorder->height = kHeight;
    recorder->folder = dir.string();
    recorder->fileName = "orvel.mp4";
    // Number of the first frame to be recorded, as the count moves on with the first step. It
    // lines the stored pictures up with the recording later.
    const auto startFrame = world.frameCount() + 1;

    auto t0 = std::chrono::steady_clock::now();
    recorder->startRecording();
    {
      CameraInput camera(*recorder, render.screen());
      for (int i = 0; i < kFrames; ++i) world.step();
      recorder->stopRecording();
    }
    // The clock stops only after this wait, so work still pending when recording stops is part of
    // the time.
    recorder->waitForCompletion();
    double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Read before the cycle is stored: 30 pictures of 720 x 1280 x 4 bytes are about 110 MB.
    double oursPeak = peakMb(RUSAGE_SELF);

    // The same pictures, as the recording saw them, for the command line.
    std::vector<PixelImage> cycle(kCycle);
    for (int i = 0; i < kCycle; ++i) {
      world.step();
      // Filed by frame number, not by i, because the recording need not have ended on a multiple
      // of 30. Thirty consecutive frames fill every slot once.
      cycle[world.frameCount() % kCycle] = render.readScreen();
    }
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -s 720x1280 -r "
        "30 -i - "
        "-c:v libx264 -preset veryfast -b:v 5909760 -g 90 -pix_fmt yuv420p -colorspace bt709 "
        "-color_primaries bt709 -color_trc bt709 -movflags +faststart '" +
        (dir / "ffmpeg.mp4").string() + "'";
    auto t1 = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) {
      state.SkipWithError("ffmpeg cannot be started");
      break;
    }
    for (int k = 0; k < kFrames; ++k) {
      // With startFrame 1, k = 0 takes slot 1, k = 29 slot 0 and k = 30 slot 1 again.
      const PixelImage& img = cycle[(startFrame + k) % kCycle];
      std::fwrite(img.rgba.data(), 1, img.rgba.size(), pipe);
    }
    // Waits for ffmpeg to exit, so its time includes finishing the file. RUSAGE_CHILDREN covers
    // only children already waited for, so the peak below must be read after this.
    if (pclose(pipe) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    double theirs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    state.SetIterationTime(ours);
    state.counters["orvel_s"] = ours;
    state.counters["ffmpeg_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
    state.counters["orvel_peak_MB"] = oursPeak;
    state.counters["ffmpeg_peak_MB"] = peakMb(RUSAGE_CHILDREN);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Record900FramesNextToFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The scene alone, drawn and read back each frame as the recording does, without encoding: the
// share of the recording that is llvmpipe's.
void BM_RenderAndReadBack900(benchmark::State& state) {
  for (auto _ : state) {
    World world;
    RenderSystem render(world, {.screenWidth = kWidth, .screenHeight = kHeight});
    buildScene(world);
    GpuReadback readback(render.gpu(), 3);
    ReadbackFrame frame;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      world.step();
      readback.request(render.screen(), static_cast<std::uint64_t>(i));
      while (readback.take(frame)) benchmark::DoNotOptimize(frame.image.rgba.data());
    }
    // Requests can still be in flight after the last step, so they are completed and drained
    // before the clock is read.
    readback.finish();
    while (readback.take(frame)) benchmark::DoNotOptimize(frame.image.rgba.data());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_RenderAndReadBack900)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
