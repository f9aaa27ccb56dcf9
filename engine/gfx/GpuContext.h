// The GPU device: one GLES 3.0 context, made headless through EGL (no window, an offscreen
// screen of a set size) or in an SDL2 window. Everything above it draws the same way in both
// cases; only present() and the screen target differ.
//
// Threading: a context and every texture, target, renderer and readback made from it belong to
// the thread that made it current (the main thread). None of them may be touched from workers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/GpuTexture.h"

namespace engine {

// Raised when the device cannot do what was asked: no context, a size beyond the GPU's limits,
// an incomplete framebuffer, GL out of memory. The message says which step failed and why.
class GpuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HeadlessOptions {
  int width = 720;  // the offscreen screen, pixels
  int height = 1280;
  // Skip the surfaceless platform and use the default display with a pbuffer, as on EGL stacks
  // without it. Meant for testing that path.
  bool forcePbuffer = false;
};

struct WindowOptions {
  std::string title = "Orvel";
  int width = 405;  // window size in screen coordinates; the screen target takes the drawable size
  int height = 720;
  bool hidden = false;
  bool resizable = true;
  bool vsync = true;
};

struct GpuInfo {
  std::string backend;   // how the context was made: "EGL surfaceless", "EGL pbuffer", "SDL window"
  std::string renderer;  // GL_RENDERER
  std::string version;   // GL_VERSION
  int maxTextureSize = 0;
};

class ContextBackend;
class SharedContextBackend;
struct ContextLife;
struct GlPrograms;

class GpuContext {
 public:
  // Both throw GpuError with the reason when no GLES 3.0 context can be made; the new context
  // is current on return.
  static std::unique_ptr<GpuContext> createHeadless(const HeadlessOptions& options = {});
  static std::unique_ptr<GpuContext> createWindowed(const WindowOptions& options = {});
  ~GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;

  bool headless() const { return headless_; }
  const GpuInfo& info() const { return info_; }

  void makeCurrent();
  // Makes the context current even when this thread last made it so: an embedding host may have
  // made its own current since (the engine's own switches go through makeCurrent).
  void reclaim();
  // The EGL display and context (as EGLDisplay, EGLContext) when the context is an EGL one, for
  // an embedding host that makes a context sharing its objects; false otherwise.
  bool eglHandles(void*& display, void*& context) const;
  // The context current on this thread, or null.
  static GpuContext* current();

  // Where the picture goes: headless, an RGBA8 offscreen target with 24-bit depth of the size
  // given at creation; windowed, the window's default framebuffer.
  GpuRenderTarget& screen() { return *screen_; }
  // Headless only; the window's screen follows the window (see present).
  void resizeScreen(int width, int height);
  // Windowed: shows the frame and picks up a changed drawable size for the next one.
  // Headless: flushes queued GL work.
  void present();
  // Blocks until the GPU has finished everything queued: for measurements and shutdown, never
  // in a frame.
  void finish();

  // An RGBA8 texture; rgba is width * height * 4 bytes, rows top first, or empty for
  // transparent black.
  std::shared_ptr<GpuTexture> createTexture(int width, int height,
                                            std::span<const std::uint8_t> rgba = {},
                                            TextureFilter filter = TextureFilter::Linear,
                                            TextureWrap wrap = TextureWrap::Clamp);
  std::shared_ptr<GpuRenderTarget> createRenderTarget(const RenderTargetDesc& desc);

  // For the device layer itself: a 1 x 1 white texture, the compiled shaders, the life token
  // that lets resources outliving the context skip their GL deletes.
  const std::shared_ptr<GpuTexture>& whiteTexture() const { return white_; }
  GlPrograms& programs() { return *programs_; }
  const std::shared_ptr<ContextLife>& life() const { return life_; }
  // A context sharing this one's objects, for one worker thread; null where the platform has
  // none (the window). Throws GpuError when making it fails.
  std::unique_ptr<SharedContextBackend> createShared();

 private:
  GpuContext() = default;
  void initialise(int screenWidth, int screenHeight);

  bool headless_ = true;
  GpuInfo info_;
  std::unique_ptr<ContextBackend> backend_;
  std::shared_ptr<ContextLife> life_;
  std::unique_ptr<GlPrograms> programs_;
  std::shared_ptr<GpuTexture> white_;
  std::unique_ptr<GpuRenderTarget> screen_;
};

}  // namespace engine
