// Cost of 50 styled text meshes (outline, shadow, glow, gradient; Latin, Vietnamese, Hindi and
// Arabic; sizes 24..84) seen by one camera on a 720 x 1280 target:
//  - every text's string changed each frame, so all 50 are laid out again and drawn (the
//    worst case: a lyric overlay rewritten every frame), with and without waiting for the GPU;
//  - the texts' own share: layout and draw data, without the render system;
//  - unchanged texts, drawn only (the usual frame).
// Glyphs are in the atlas after the first frame, as in a running preview.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/DrawList.h"
#include "engine/gfx/GpuContext.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/TextMesh.h"
#include "engine/textrender/TextRenderTypes.h"

namespace {

using namespace engine;

const char* const kTexts[] = {"Happy birthday!", "Chúc mừng sinh nhật",  "जन्मदिन मुबारक हो",
                              "عيد ميلاد سعيد",  "Best friends forever", "Tiếng Việt có dấu",
                              "नमस्ते दुनिया",      "مرحبا بالعالم"};

struct Scene {
  World world;
  std::unique_ptr<RenderSystem> render;
  std::vector<TextMesh*> texts;

  Scene() {
    registerTextRenderTypes();
    render = std::make_unique<RenderSystem>(
        world, RenderSettings{.screenWidth = 720, .screenHeight = 1280});
    Object* cam = world.createObject("Camera");
    cam->transform().setPosition({0, 0, -10});
    auto* c = cam->addComponent<Camera>();
    c->setOrthographic(true);
    c->orthographicSize = 640;
    auto look = std::make_shared<TextMaterial>();
    look->outlineWidth = 0.2f;
    look->underlayOn = true;
    look->glowOn = true;
    look->glowOuter = 0.5f;
    for (int i = 0; i < 50; ++i) {
      Object* o = world.createObject("Text");
      o->transform().setPosition(
          {static_cast<float>(i % 5) * 140 - 280, static_cast<float>(i / 5) * 120 - 560, 0});
      auto* t = o->addComponent<TextMesh>();
      t->text = kTexts[i % 8];
      t->fontSize = 24 + static_cast<float>(i % 7) * 10;
      t->bold = i % 3 == 0;
      t->italic = i % 4 == 1;
      t->underline = i % 5 == 2;
      t->characterSpacing = i % 2 ? 5 : 0;
      t->preferredWidth = i % 2 ? 300 : 0;
      t->enableVertexGradient = i % 2 == 0;
      t->bottomLeftColor = t->bottomRightColor = {1, 0.5f, 0, 1};
      t->fontSharedMaterial = look;
      texts.push_back(t);
    }
    for (int i = 0; i < 3; ++i) world.step();
    render->gpu().finish();
  }
  void rewrite(int frame) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      texts[i]->text = kTexts[(i + static_cast<std::size_t>(frame)) % 8];
  }
};

void BM_Frame50StyledTextsRelaidOut(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.rewrite(++frame);
    scene.world.step();
    scene.render->gpu().finish();
  }
}
BENCHMARK(BM_Frame50StyledTextsRelaidOut)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main thread's share: layout and draw lists, without waiting for llvmpipe to rasterise.
void BM_Frame50StyledTextsRelaidOutCpu(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.rewrite(++frame);
    scene.world.step();
  }
  scene.render->gpu().finish();
}
BENCHMARK(BM_Frame50StyledTextsRelaidOutCpu)->Unit(benchmark::kMillisecond);

// Layout alone, for the split of the frame.
void BM_Layout50StyledTexts(benchmark::State& state) {
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.rewrite(++frame);
    for (TextMesh* t : scene.texts) t->refreshLayout();
  }
}
BENCHMARK(BM_Layout50StyledTexts)->Unit(benchmark::kMicrosecond);

// Layout and draw data of all 50 (what the texts themselves cost a frame), without the render
// system around them: the target of "under 4 ms".
void BM_LayoutAndDraw50StyledTexts(benchmark::State& state) {
  Scene scene;
  DrawList list;
  const Mat4 projection = Mat4::ortho(-360, 360, -640, 640, 0.1f, 100);
  int frame = 0;
  for (auto _ : state) {
    scene.rewrite(++frame);
    list.clear();
    RenderContext ctx(scene.render->gpu(), list, nullptr, Mat4{}, projection, 720, 1280);
    for (TextMesh* t : scene.texts) t->draw(ctx);
    benchmark::DoNotOptimize(list.vertices().data());
  }
}
BENCHMARK(BM_LayoutAndDraw50StyledTexts)->Unit(benchmark::kMicrosecond);

void BM_Frame50StyledTextsUnchanged(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.world.step();
    scene.render->gpu().finish();
  }
}
BENCHMARK(BM_Frame50StyledTextsUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
