#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

RenderSystem* gCurrent = nullptr;

// UI passes draw in pixels of the pass, y up; z is kept well inside the clip range so rotated
// graphics are not cut.
Mat4 pixelProjection(int width, int height) {
  return Mat4::ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -100000, 100000);
}

// The camera's part of the target in target pixels, top-left origin.
IntRect viewportOf(const Camera& camera, int width, int height) {
  const Vec4& r = camera.viewportRect;
  float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
  float x1 = std::clamp(r.x + r.z, 0.0f, 1.0f), y1 = std::clamp(r.y + r.w, 0.0f, 1.0f);
  int left = static_cast<int>(std::lround(x0 * width)),
      right = static_cast<int>(std::lround(x1 * width));
  int bottom = static_cast<int>(std::lround(y0 * height)),
      top = static_cast<int>(std::lround(y1 * height));
  return {left, height - top, right - left, top - bottom};
}

}  // namespace

// One camera's drawing into one target, built before it is drawn so that, with the screen off,
// only what something reads is drawn.
struct RenderSystem::Pass {
  // Held, since the texture's owner may go before the pass is drawn or dropped (next frame).
  std::shared_ptr<GpuRenderTarget> target;
  IntRect viewport;
  CameraClear clear = CameraClear::Nothing;
  Color background;
  DrawList scene{IndexType::U32};
  DrawList ui{IndexType::U32};  // the camera's screen-space canvases, over its scene
  Mat4 sceneViewProjection, uiViewProjection;
  bool drawn = false, drawing = false;
};

struct RenderSystem::Impl {
  DrawList overlay{IndexType::U32};
  // This frame's camera passes, in drawing order; the pool keeps its lists' storage.
  std::vector<std::unique_ptr<Pass>> passes;
  std::size_t passCount = 0;
  Pass external;  // renderCamera's
  // Gathered once per frame, shared by every camera.
  std::vector<Renderer*> renderers;
  std::vector<Canvas*> canvases;  // root canvases, hierarchy order
  struct Item {
    int queue;
    int order;
    float distance;
    std::size_t index;
    Renderer* renderer;
    Canvas* canvas;
  };
  std::vector<Item> items;
};

RenderSystem::RenderSystem(World& world, const RenderSettings& settings)
    : world_(world), impl_(std::make_unique<Impl>()) {
  if (settings.window) {
    WindowOptions o;
    o.title = settings.title;
    o.width = settings.screenWidth;
    o.height = settings.screenHeight;
    o.hidden = settings.hiddenWindow;
    o.resizable = false;
    o.vsync = true;
    gpu_ = GpuContext::createWindowed(o);
  } else {
    gpu_ = GpuContext::createHeadless({settings.screenWidth, settings.screenHeight});
  }
  drawScreen_ = settings.drawScreen;
  renderer_ = std::make_unique<GlRenderer>(*gpu_);
  readback_ = std::make_unique<GpuReadback>(*gpu_, 3);
  Screen::setSize(gpu_->screen().width(), gpu_->screen().height());
  hook_ =
      world_.addStageHook(Stage::Render, [this] { guarded("Render frame", [this] { render(); }); });
  gCurrent = this;
}

RenderSystem::~RenderSystem() {
  world_.removeStageHook(hook_);
  if (gCurrent == this) gCurrent = nullptr;
  gpu_->makeCurrent();
  readback_.reset();
  renderer_.reset();
}

RenderSystem* RenderSystem::current() { return gCurrent; }

GpuRenderTarget& RenderSystem::screen() { return gpu_->screen(); }
int RenderSystem::screenWidth() const { return gpu_->screen().width(); }
int RenderSystem::screenHeight() const { return gpu_->screen().height(); }

void RenderSystem::resizeScreen(int width, int height) {
  gpu_->resizeScreen(width, height);
  Screen::setSize(gpu_->screen().width(), gpu_->screen().height());
}

namespace {

void gather(World& world, std::vector<Renderer*>& renderers, std::vector<Canvas*>& canvases) {
  renderers.clear();
  canvases.clear();
  for (Renderer* r : world.findObjectsOfType<Renderer>())
    if (r->enabled()) renderers.push_back(r);
  for (Canvas* c : world.findObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) canvases.push_back(c);
}

// A target someone else keeps alive (the screen, a caller's), in the form passes hold.
std::shared_ptr<GpuRenderTarget> unowned(GpuRenderTarget& target) {
  return std::shared_ptr<GpuRenderTarget>(std::shared_ptr<void>(), &target);
}

// Calls `f` with every texture a list's commands sample.
template <typename F>
void forEachSampled(const DrawList& list, F&& f) {
  for (const DrawCommand& c : list.commands()) {
    if (c.texture) f(c.texture.get());
    for (const auto& [name, texture] : list.materials()[c.material].textures)
      if (texture) f(texture.get());
  }
}

// Draws a canvas's graphics into `list`; `passFromCanvas` maps canvas-local units to the pass.
void drawCanvas(Canvas& canvas, RenderContext& ctx, const Mat4& passFromCanvas, float scale) {
  Mat4 canvasInverse = canvas.transform().worldMatrix().inverse();
  GraphicContext gc(ctx, passFromCanvas, 1.0f, scale);
  for (Graphic* g : canvas.graphicsInOrder()) {
    if (!(g->color.a > 0)) continue;
    Rect r = g->transform().rect();
    if (!(r.width > 0) || !(r.height > 0)) continue;
    gc.beginGraphic(*g, passFromCanvas * canvasInverse * g->transform().worldMatrix(), 1.0f);
    guarded("Draw UI graphic", [&] { g->populate(gc); });
  }
}

}  // namespace

void RenderSystem::render() {
  gpu_->makeCurrent();
  renderer_->resetStats();
  Screen::setSize(gpu_->screen().width(), gpu_->screen().height());
  gather(world_, impl_->renderers, impl_->canvases);

  std::vector<Camera*> cameras;
  for (Camera* c : world_.findObjectsOfType<Camera>())
    if (c->enabled()) cameras.push_back(c);
  // Render-texture cameras first (what they draw may be shown on the screen), each group by depth.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) {
    bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  for (Canvas* c : impl_->canvases) c->setScreenFromCanvas(std::nullopt);

  GpuRenderTarget& screenTarget = gpu_->screen();
  const bool screenOn = screenDrawn();
  if (screenOn) {
    renderer_->setTarget(screenTarget);
    renderer_->clear({0, 0, 0, 1}, true);
  }
  // Last frame's passes go, with what they held.
  for (std::size_t i = 0; i < impl_->passCount; ++i) {
    Pass& old = *impl_->passes[i];
    old.target.reset();
    old.scene.clear();
    old.ui.clear();
  }
  impl_->passCount = 0;
  // With the screen on every pass is drawn as it is built. Off, passes wait until something
  // reads their texture (a recording's camera, a readback); the rest are never drawn.
  for (Camera* camera : cameras) {
    if (!camera->targetTexture && !screenOn) continue;
    if (impl_->passCount == impl_->passes.size()) impl_->passes.push_back(std::make_unique<Pass>());
    Pass& pass = *impl_->passes[impl_->passCount];
    bool built = false;
    guarded("Render camera", [&] {
      // The screen lives as long as the context; it needs no holding.
      auto target = camera->targetTexture ? camera->targetTexture->sharedTarget(*gpu_)
                                          : unowned(screenTarget);
      built = buildPass(*camera, std::move(target), !camera->targetTexture, pass);
    });
    if (!built) continue;
    ++impl_->passCount;
    if (screenOn) drawPass(pass);
  }

  // Overlay canvases, and camera canvases without a live camera, over everything on the screen.
  std::vector<Canvas*> overlay;
  for (Canvas* c : impl_->canvases) {
    if (c->renderMode == CanvasRenderMode::ScreenSpaceOverlay)
      overlay.push_back(c);
    else if (c->renderMode == CanvasRenderMode::ScreenSpaceCamera &&
             (!c->worldCamera || !c->worldCamera->isActiveAndEnabled()))
      overlay.push_back(c);
  }
  std::stable_sort(overlay.begin(), overlay.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  if (!overlay.empty()) {
    int w = screenTarget.width(), h = screenTarget.height();
    renderer_->setTarget(screenTarget);
    impl_->overlay.clear();
    RenderContext ctx(*gpu_, impl_->overlay, nullptr, Mat4{}, pixelProjection(w, h), w, h);
    for (Canvas* c : overlay) {
      c->layout(w, h);
      c->setScreenFromCanvas(c->placement());
      if (screenOn) drawCanvas(*c, ctx, c->placement(), c->scaleFactor());
    }
    if (screenOn) renderer_->submit(impl_->overlay, ctx.viewProjection());
  }
  lastStats_ = renderer_->stats();
}

void RenderSystem::renderCamera(Camera& camera, GpuRenderTarget& target) {
  gpu_->makeCurrent();
  gather(world_, impl_->renderers, impl_->canvases);
  Pass& pass = impl_->external;
  if (!buildPass(camera, unowned(target), false, pass)) return;
  drawPass(pass);
  pass.target.reset();
}

GpuRenderTarget& RenderSystem::renderCameraForRead(Camera& camera, GpuRenderTarget& target) {
  gpu_->makeCurrent();
  gather(world_, impl_->renderers, impl_->canvases);
  Pass& pass = impl_->external;
  if (!buildPass(camera, unowned(target), false, pass)) return target;
  GpuRenderTarget* copied = nullptr;
  if (pass.scene.empty() && pass.viewport == IntRect{0, 0, target.width(), target.height()})
    if (const GpuTexture* texture =
            GlRenderer::copiedTexture(pass.ui, pass.uiViewProjection, target))
      for (std::size_t i = 0; i < impl_->passCount && !copied; ++i)
        if (impl_->passes[i]->target->colorTexture().get() == texture)
          copied = impl_->passes[i]->target.get();
  if (copied) {
    drawPassesInto(copied->colorTexture().get());
  } else {
    drawPass(pass);
    copied = &target;
  }
  pass.target.reset();
  return *copied;
}

void RenderSystem::drawPassesInto(const GpuTexture* texture) {
  for (std::size_t i = 0; i < impl_->passCount; ++i) {
    Pass& pass = *impl_->passes[i];
    if (!pass.drawn && !pass.drawing && pass.target->colorTexture().get() == texture)
      drawPass(pass);
  }
}

void RenderSystem::drawPass(Pass& pass) {
  // What the pass samples is drawn first (a no-op with the screen on: those passes came earlier).
  pass.drawing = true;
  forEachSampled(pass.scene, [this](const GpuTexture* t) { drawPassesInto(t); });
  forEachSampled(pass.ui, [this](const GpuTexture* t) { drawPassesInto(t); });
  guarded("Render camera", [&] {
    renderer_->setTarget(*pass.target, pass.viewport);
    switch (pass.clear) {
      case CameraClear::SolidColor:
        renderer_->clear(pass.background, true);
        break;
      case CameraClear::Depth:
        renderer_->clearDepth();
        break;
      case CameraClear::Nothing:
        break;
    }
    if (!pass.scene.empty()) renderer_->submit(pass.scene, pass.sceneViewProjection);
    if (!pass.ui.empty()) renderer_->submit(pass.ui, pass.uiViewProjection);
  });
  pass.drawing = false;
  pass.drawn = true;
}

bool RenderSystem::buildPass(Camera& camera, std::shared_ptr<GpuRenderTarget> held, bool onScreen,
                             Pass& pass) {
  GpuRenderTarget& target = *held;
  IntRect vp = viewportOf(camera, target.width(), target.height());
  pass.scene.clear();
  pass.ui.clear();
  pass.drawn = pass.drawing = false;
  pass.target = std::move(held);
  if (vp.empty()) return false;
  pass.viewport = vp;
  pass.clear = camera.clearFlags;
  pass.background = camera.backgroundColor;
  Mat4 view = camera.viewMatrix();
  Mat4 projection =
      camera.projectionMatrix(static_cast<float>(vp.width) / static_cast<float>(vp.height));

  // Renderers and world-space canvases of the culling mask, sorted: by queue, then sorting
  // order, then opaque near to far and transparent far to near; ties keep hierarchy order.
  auto& items = impl_->items;
  items.clear();
  RenderContext ctx(*gpu_, pass.scene, &camera, view, projection, vp.width, vp.height);
  Vec3 eye = ctx.cameraPosition(), forward = ctx.cameraForward();
  for (Renderer* r : impl_->renderers) {
    if (!camera.seesLayer(r->object().layer())) continue;
    float d = dot(r->sortPoint() - eye, forward);
    items.push_back({r->renderQueue(), r->sortingOrder, d, items.size(), r, nullptr});
  }
  for (Canvas* c : impl_->canvases) {
    if (c->renderMode != CanvasRenderMode::WorldSpace || !camera.seesLayer(c->object().layer()))
      continue;
    float d = dot(c->transform().position() - eye, forward);
    items.push_back({Renderer::kTransparentQueue, c->sortingOrder, d, items.size(), nullptr, c});
  }
  std::sort(items.begin(), items.end(), [](const Impl::Item& a, const Impl::Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    bool opaque = a.queue < (Renderer::kOpaqueQueue + Renderer::kTransparentQueue) / 2;
    if (a.distance != b.distance) return opaque ? a.distance < b.distance : a.distance > b.distance;
    return a.index < b.index;
  });
  for (auto& item : items) {
    if (item.renderer) {
      guarded("Draw renderer", [&] { item.renderer->draw(ctx); });
    } else {
      // World-space canvases place their rect units in the world through their own transform.
      drawCanvas(*item.canvas, ctx, item.canvas->transform().worldMatrix(), 1.0f);
    }
  }
  pass.sceneViewProjection = ctx.viewProjection();

  // This camera's screen-space canvases, laid out to its viewport, over its scene.
  std::vector<Canvas*> mine;
  for (Canvas* c : impl_->canvases)
    if (c->renderMode == CanvasRenderMode::ScreenSpaceCamera && c->worldCamera.get() == &camera)
      mine.push_back(c);
  if (mine.empty()) return true;
  // Farther planes first, then sorting order, as the canvases would stack in front of it.
  std::stable_sort(mine.begin(), mine.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->planeDistance > b->planeDistance;
  });
  RenderContext uiCtx(*gpu_, pass.ui, &camera, Mat4{}, pixelProjection(vp.width, vp.height),
                      vp.width, vp.height);
  for (Canvas* c : mine) {
    c->layout(vp.width, vp.height);
    if (onScreen) {
      // Pass pixels are the viewport's; the screen's origin is its bottom-left.
      float bottom = static_cast<float>(target.height() - vp.y - vp.height);
      c->setScreenFromCanvas(Mat4::trs({static_cast<float>(vp.x), bottom, 0}, {}, Vec3::one()) *
                             c->placement());
    }
    drawCanvas(*c, uiCtx, c->placement(), c->scaleFactor());
  }
  pass.uiViewProjection = uiCtx.viewProjection();
  return true;
}

void RenderSystem::present() {
  gpu_->makeCurrent();
  gpu_->present();
  Screen::setSize(gpu_->screen().width(), gpu_->screen().height());
}

bool RenderSystem::windowed() const { return !gpu_->headless(); }

void RenderSystem::setWindowInputHandler(std::function<bool(const WindowInput&)> handler) {
  windowInput_ = std::move(handler);
  if (!gpu_->headless() && windowInput_) platform().startTextInput();
}

bool RenderSystem::pollWindowEvents() {
  if (gpu_->headless()) return true;
  return platform().pollEvents(windowInput_, screenHeight());
}

PixelImage RenderSystem::readScreen() {
  gpu_->makeCurrent();
  return gpu_->screen().readPixels();
}

void RenderSystem::prepareRead(const GpuRenderTarget& target) {
  gpu_->makeCurrent();
  if (const GpuTexture* color = target.colorTexture().get()) drawPassesInto(color);
}

PixelImage RenderSystem::readTexture(RenderTexture& texture) {
  gpu_->makeCurrent();
  if (!texture.created()) return {};
  GpuRenderTarget& target = texture.target(*gpu_);
  prepareRead(target);
  return target.readPixels();
}

void RenderSystem::requestReadback(RenderTexture& texture, std::uint64_t tag) {
  gpu_->makeCurrent();
  prepareRead(texture.target(*gpu_));
  readback_->request(texture.target(*gpu_), tag);
}

void RenderSystem::requestScreenReadback(std::uint64_t tag) {
  gpu_->makeCurrent();
  readback_->request(gpu_->screen(), tag);
}

void RenderSystem::requestCameraReadback(Camera& camera, std::uint64_t tag) {
  if (camera.targetTexture)
    requestReadback(*camera.targetTexture, tag);
  else
    requestScreenReadback(tag);
}

bool RenderSystem::takeReadback(ReadbackFrame& out) {
  gpu_->makeCurrent();
  return readback_->take(out);
}

void RenderSystem::finishReadbacks() {
  gpu_->makeCurrent();
  readback_->finish();
}

}  // namespace engine
