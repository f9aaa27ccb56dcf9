// Windowed contexts: an SDL2 window with an OpenGL ES 3.0 context. SDL only makes the window and
// the context; drawing is the same GL code as headless.
#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/backend/ContextBackend.h"

namespace engine {

namespace {

// Owns one window, its GL context and one reference on SDL's video subsystem. The reference is
// taken in the constructor and given back by destroy().
class SdlBackend final : public ContextBackend {
 public:
  explicit SdlBackend(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw GpuError(
          cat("no GPU context: cannot open a display for a window (", SDL_GetError(), ")"));
    try {
      create(options);
    } catch (...) {
      // The destructor does not run for an object whose constructor threw, so whatever create()
      // had made is released here.
      destroy();
      throw;
    }
  }
  ~SdlBackend() override { destroy(); }

  void makeCurrent() override {
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
      throw GpuError(cat("making the window's GL context current: ", SDL_GetError()));
  }
  void swap() override { SDL_GL_SwapWindow(window_); }
  bool hasWindow() const override { return true; }
  // Gives pixels, not window units: on a display scaled by 2, an 800 x 600 window can report 1600
  // x 1200.
  void drawableSize(int& width, int& height) const override {
    SDL_GL_GetDrawableSize(window_, &width, &height);
  }
  std::string description() const override { return "SDL window"; }

 private:
  void create(const WindowOptions& options) {
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (window_ == nullptr)
      throw GpuError(cat("no GPU context: cannot make a window (", SDL_GetError(), ")"));
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr)
      throw GpuError(cat("no GPU context: cannot make an OpenGL ES 3.0 context for the window (",
                         SDL_GetError(), ")"));
    // The swap interval below applies to the current context, so this has to come first.
    makeCurrent();
    // Missing vsync is logged and not fatal. A failure to turn it off goes unreported.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
      log::info(cat("gpu: no vsync for the window (", SDL_GetError(), ")"));
  }

  // The null checks let this clean up after create() stopped at any step. The context goes before
  // the window it was made for. It must run once per successful SDL_InitSubSystem, since each call
  // gives back a reference.
  void destroy() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    // Counted by SDL: audio and others keep their own subsystems.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace

std::unique_ptr<ContextBackend> createSdlBackend(const WindowOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace engine
