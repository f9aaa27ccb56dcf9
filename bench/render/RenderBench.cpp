// Frame cost of the render system and photo-to-texture cost:
//  - one frame of 300 UI images on an overlay canvas over 4 cameras that each render 50 sprites
//    into their own 720 x 1280 RGB565 + Depth16 render texture (shown by 4 of the images), waited
//    for on the GPU; and the main thread's share of it (the frame without the wait);
//  - a 4000 x 3000 JPEG (made here, about 4 MB) decoded and uploaded into a texture, as a
//    TextureRequest does it, and the decode at a 1920-pixel preview size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "SyntheticPhoto.h"
#include "engine/gfx/GpuContext.h"
#include "engine/image/ImageDecoder.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"

namespace {

using namespace engine;

using orvel::bench::makePhoto;

struct FrameScene {
  World world;
  std::unique_ptr<RenderSystem> render;

  FrameScene() {
    registerRenderTypes();
    render = std::make_unique<RenderSystem>(world, RenderSettings{});
    auto texture = std::make_shared<Texture>(64, 64);
    std::vector<std::uint8_t> px(64 * 64 * 4, 200);
    texture->setPixels(64, 64, px);
    auto sprite = std::make_shared<Sprite>(texture, Rect{}, Vec2{0.5f, 0.5f}, 64.0f);
    Object* canvas = world.createObject("Canvas");
    canvas->transform().setRect(true);
    canvas->addComponent<Canvas>();
    for (int c = 0; c < 4; ++c) {
      Object* cam = world.createObject("Camera");
      cam->transform().setPosition({c * 100.0f, 0, -10});
      auto* camera = cam->addComponent<Camera>();
      camera->setOrthographic(true);
      camera->targetTexture =
          std::make_shared<RenderTexture>(720, 1280, ColorFormat::Rgb565, DepthFormat::Depth16);
      for (int i = 0; i < 50; ++i) {
        Object* s = world.createObject("Sprite");
        s->transform().setPosition({c * 100.0f + (i % 7) - 3, (i / 7) - 3.5f, 0});
        auto* r = s->addComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->color = {1, 1, 1, 0.8f};
      }
      Object* shown = world.createObject("Preview", canvas);
      shown->transform().setAnchoredPosition({-270.0f + c * 180, 500});
      shown->transform().setSizeDelta({160, 284});
      shown->addComponent<UiRawImage>()->renderTexture = camera->targetTexture;
    }
    for (int i = 0; i < 296; ++i) {
      Object* o = world.createObject("Image", canvas);
      o->transform().setAnchoredPosition(
          {static_cast<float>((i % 10) * 70 - 315), static_cast<float>((i / 10) * 36 - 600)});
      o->transform().setSizeDelta({64, 64});
      auto* image = o->addComponent<UiImage>();
      image->sprite = sprite;
      image->color = {1, 1, 1, 0.9f};
    }
    world.step();
    render->gpu().finish();
  }
};

void BM_Frame300ImagesFourCameras(benchmark::State& state) {
  FrameScene scene;
  for (auto _ : state) {
    scene.world.step();
    scene.render->gpu().finish();
  }
  state.counters["drawCalls"] = static_cast<double>(scene.render->lastFrameStats().drawCalls);
}
BENCHMARK(BM_Frame300ImagesFourCameras)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main thread's part: gathering, sorting, filling lists and issuing GL calls, without
// waiting for llvmpipe to rasterise (it still waits when its queue is full).
void BM_Frame300ImagesFourCamerasCpu(benchmark::State& state) {
  FrameScene scene;
  for (auto _ : state) scene.world.step();
  scene.render->gpu().finish();
}
BENCHMARK(BM_Frame300ImagesFourCamerasCpu)->Unit(benchmark::kMillisecond);

const std::vector<std::uint8_t>& photo() {
  static const std::vector<std::uint8_t> bytes = makePhoto(4000, 3000);
  return bytes;
}

void BM_PhotoDecodeAndUpload(benchmark::State& state) {
  World world;
  RenderSystem render(world, RenderSettings{.screenWidth = 64, .screenHeight = 64});
  const auto& bytes = photo();
  for (auto _ : state) {
    auto texture = Texture::fromImageBytes(bytes);
    if (!texture) state.SkipWithError("decode failed");
    texture->gpu(render.gpu());
    render.gpu().finish();
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PhotoDecodeAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same photo as a preview or an export shows it: decoded at the smallest JPEG scale that is
// still at least 1920 pixels on its longer side (2000 x 1500), then uploaded.
void BM_PhotoDecodeAndUploadForDisplay(benchmark::State& state) {
  World world;
  RenderSystem render(world, RenderSettings{.screenWidth = 64, .screenHeight = 64});
  const auto& bytes = photo();
  ImageDecoder decoder({.atLeastSide = 1920});
  for (auto _ : state) {
    auto decoded = decoder.decode(bytes);
    if (!decoded) state.SkipWithError("decode failed");
    auto texture = std::make_shared<Texture>(1, 1);
    texture->setPixels(std::move(decoded).value());
    texture->gpu(render.gpu());
    render.gpu().finish();
  }
}
BENCHMARK(BM_PhotoDecodeAndUploadForDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the full-size case: the decode alone, and the upload of its 48 MB.
void BM_PhotoDecodeFull(benchmark::State& state) {
  const auto& bytes = photo();
  ImageDecoder decoder;
  for (auto _ : state) benchmark::DoNotOptimize(decoder.decode(bytes));
}
BENCHMARK(BM_PhotoDecodeFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoUpload(benchmark::State& state) {
  World world;
  RenderSystem render(world, RenderSettings{.screenWidth = 64, .screenHeight = 64});
  Image image = ImageDecoder().decode(photo()).value();
  auto texture = std::make_shared<Texture>(1, 1);
  texture->setPixels(Image(image));
  texture->gpu(render.gpu());
  for (auto _ : state) {
    state.PauseTiming();
    texture->setPixels(Image(image));
    state.ResumeTiming();
    texture->gpu(render.gpu());
    render.gpu().finish();
  }
}
BENCHMARK(BM_PhotoUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new texture each time (storage allocated on the GPU side, then filled).
void BM_PhotoFirstUpload(benchmark::State& state) {
  World world;
  RenderSystem render(world, RenderSettings{.screenWidth = 64, .screenHeight = 64});
  Image image = ImageDecoder().decode(photo()).value();
  for (auto _ : state) {
    state.PauseTiming();
    auto texture = std::make_shared<Texture>(1, 1);
    texture->setPixels(Image(image));
    state.ResumeTiming();
    texture->gpu(render.gpu());
    render.gpu().finish();
  }
}
BENCHMARK(BM_PhotoFirstUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoDecodePreviewSize(benchmark::State& state) {
  const auto& bytes = photo();
  ImageDecoder decoder({.maxSide = 1920});
  for (auto _ : state) benchmark::DoNotOptimize(decoder.decode(bytes));
}
BENCHMARK(BM_PhotoDecodePreviewSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
