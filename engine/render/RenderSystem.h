// Draws the world each frame at the render stage: cameras with a render-texture target in
// depth order, then the screen's cameras in depth order, each followed by its camera canvases,
// then overlay canvases on the screen by sorting order. Headless (EGL, no window) and windowed
// (SDL2) share all of it; only the screen target and present() differ.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/GpuReadback.h"
#include "engine/platform/Platform.h"

namespace engine {

class Camera;
class GpuContext;
class GpuRenderTarget;
class GpuTexture;
class RenderTexture;
class World;

struct RenderSettings {
  int screenWidth = 720;  // headless screen, pixels; the window's size in a window
  int screenHeight = 1280;
  bool window = false;
  bool hiddenWindow = false;  // a window that is never shown (tests)
  // Headless runs nobody watches (a render to a file) skip drawing the screen; see setScreenDrawn.
  bool drawScreen = true;
  std::string title = "Orvel";
};

class RenderSystem {
 public:
  // Makes the context and hooks into the world's render stage. Throws GpuError when no GLES 3.0
  // context can be made.
  RenderSystem(World& world, const RenderSettings& settings = {});
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The most recently made render system still alive, or null (no rendering).
  static RenderSystem* current();

  GpuContext& gpu() { return *gpu_; }
  GlRenderer& renderer() { return *renderer_; }
  GpuRenderTarget& screen();
  int screenWidth() const;
  int screenHeight() const;
  // Headless only: a new screen size, used from the next frame.
  void resizeScreen(int width, int height);

  // One frame's drawing, as the render stage runs it.
  void render();
  // Windowed: shows the frame (call after the frame's readbacks). Headless: flushes.
  void present();
  // Windowed: hands the window's pending events (from the platform, engine/platform) to the
  // input handler; false once the user asked to close it (the window's close button, or Escape
  // when the handler did not take it). Headless: always true.
  bool pollWindowEvents();
  using WindowInput = engine::WindowInput;
  void setWindowInputHandler(std::function<bool(const WindowInput&)> handler);
  bool windowed() const;
  // Headless only: whether each frame draws the screen (the screen cameras and overlay canvases).
  // Off, the screen keeps what it last held and overlay canvases are still laid out for input;
  // a camera into a render texture is drawn only once something reads that texture this frame (a
  // camera drawn with it, a recording's camera, readTexture or a readback), so a texture nothing
  // reads is never drawn. A window is always drawn.
  void setScreenDrawn(bool drawn) { drawScreen_ = drawn; }
  bool screenDrawn() const { return drawScreen_ || windowed(); }

  // Renders one camera into a target of the caller's (a recording's camera input at the
  // recording size), with its camera canvases laid out to that target.
  void renderCamera(Camera& camera, GpuRenderTarget& target);
  // For a caller that only reads the picture: as renderCamera, unless the camera's whole pass
  // would only copy another target's colour drawn this frame (GlRenderer::copiedTexture): then
  // that target is drawn for reading and returned, and `target` is left as it was. Otherwise
  // returns `target`. The returned target is drawn into again by later frames.
  GpuRenderTarget& renderCameraForRead(Camera& camera, GpuRenderTarget& target);

  // Synchronous reads for snapshots and tests (they wait for the GPU): the screen as drawn this
  // frame (before present), and a render texture (empty image if it was never drawn).
  PixelImage readScreen();
  PixelImage readTexture(RenderTexture& texture);
  // With the screen off: draws this frame's passes into the target that were put off, for
  // whoever reads it directly (a recording of a target). A no-op when there are none.
  void prepareRead(const GpuRenderTarget& target);

  // Readback without stalling: queue the target's pixels after this frame's drawing; pick them
  // up one or two frames later with takeReadback.
  void requestReadback(RenderTexture& texture, std::uint64_t tag);
  void requestScreenReadback(std::uint64_t tag);
  // What the camera drew this frame: its render texture, or the screen for a screen camera.
  void requestCameraReadback(Camera& camera, std::uint64_t tag);
  bool takeReadback(ReadbackFrame& out);
  void finishReadbacks();

  // Counts of the last frame.
  const RenderStats& lastFrameStats() const { return lastStats_; }

 private:
  struct Impl;
  struct Pass;
  // Fills the pass's lists (laying out the camera's canvases); false for an empty viewport.
  bool buildPass(Camera& camera, std::shared_ptr<GpuRenderTarget> target, bool onScreen,
                 Pass& pass);
  // Draws the pass after the not yet drawn passes into the textures it samples.
  void drawPass(Pass& pass);
  void drawPassesInto(const GpuTexture* texture);
  World& world_;
  std::function<bool(const WindowInput&)> windowInput_;
  std::unique_ptr<GpuContext> gpu_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<GpuReadback> readback_;
  std::unique_ptr<Impl> impl_;
  RenderStats lastStats_;
  int hook_ = 0;
  bool drawScreen_ = true;
};

}  // namespace engine
