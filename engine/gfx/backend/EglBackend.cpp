// Headless contexts: Mesa's surfaceless platform where the EGL stack offers it (no display
// server, no surface at all), else the default display with a small pbuffer. Either way the
// picture lives in framebuffers the device layer makes itself.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/backend/ContextBackend.h"

namespace engine {

namespace {

// Finds name only as a whole word of the space-separated list. Looking for EGL_KHR_image in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by an underscore and passed over,
// and the second matches. A null list, which EGL returns when a query fails, counts as having no
// extensions.
bool hasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view all(list);
  std::size_t at = 0;
  while ((at = all.find(name, at)) != std::string_view::npos) {
    const std::size_t end = at + name.size();
    if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
    at = end;
  }
  return false;
}

// eglGetError() resets the thread's error as it reads it, so call this once per failure: a second
// call would no longer see the same code.
std::string eglErrorText() {
  const EGLint code = eglGetError();
  switch (code) {
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    default:
      return cat("EGL error 0x", std::hex, code);
  }
}

// A worker thread's context, built by EglBackend::createShared() from the backend's own display,
// config and context. It owns its context and pbuffer but only borrows the display, so it never
// terminates it.
class EglShared final : public SharedContextBackend {
 public:
  EglShared(EGLDisplay display, EGLConfig config, EGLContext share, bool noSurface)
      : display_(display) {
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    context_ = eglCreateContext(display_, config, share, contextAttributes);
    if (context_ == EGL_NO_CONTEXT)
      throw GpuError(cat("EGL cannot make a shared context (", eglErrorText(), ")"));
    // Where a context cannot be current without a surface, this one gets a tiny pbuffer of its
    // own.
    if (!noSurface) {
      const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
      if (surface_ == EGL_NO_SURFACE) {
        // The destructor will not run after the throw below, so the context made above is
        // destroyed here.
        eglDestroyContext(display_, context_);
        throw GpuError(cat("EGL cannot make a pbuffer (", eglErrorText(), ")"));
      }
    }
  }
  // EGL puts off destroying a context that is still current on some thread, so the worker should
  // have called release() by now.
  ~EglShared() override {
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
  }
  void makeCurrent() override {
    // The API is bound per thread.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE ||
        eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE)
      throw GpuError(cat("making the shared EGL context current: ", eglErrorText()));
  }
  void release() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

 private:
  EGLDisplay display_;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

// Picks a display in the constructor, then create() builds config, context and perhaps a pbuffer
// on it. Handles that were not made keep their EGL_NO_ values, which destroy() relies on to clean
// up after a failure at any step.
class EglBackend final : public ContextBackend {
 public:
  explicit EglBackend(bool forcePbuffer) {
    // Asking without a display returns the client extensions, which can be read before anything is
    // initialised. EGL stacks that do not support this return null, and the default display is
    // used.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!forcePbuffer && hasExtension(client, "EGL_MESA_platform_surfaceless") &&
        hasExtension(client, "EGL_EXT_platform_base")) {
      // An extension's entry point is looked up at run time; if it is null, display_ stays unset
      // and the default display is tried next.
      auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
          eglGetProcAddress("eglGetPlatformDisplayEXT"));
      if (getPlatformDisplay != nullptr) {
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr) != EGL_TRUE) {
          log::warning(cat("gpu: surfaceless EGL display did not initialise (", eglErrorText(),
                           "); trying the default display"));
          // Clearing the handle is what sends the code on to the default display, since
          // surfaceless_ is derived from it. Failure here is only a warning; failure of the
          // default display throws.
          display_ = EGL_NO_DISPLAY;
        }
      }
    }
    surfaceless_ = display_ != EGL_NO_DISPLAY;
    if (!surfaceless_) {
      display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display_ == EGL_NO_DISPLAY) throw GpuError("no GPU context: EGL has no default display");
      if (eglInitialize(display_, nullptr, nullptr) != EGL_TRUE)
        throw GpuError(cat("no GPU context: EGL did not initialise (", eglErrorText(), ")"));
    }
    // create() may throw with the context already made, and the destructor does not run for a
    // half-built object, so destroy() is called by hand.
    try {
      create();
    } catch (...) {
      destroy();
      throw;
    }
  }

  ~EglBackend() override { destroy(); }

  void makeCurrent() override {
    // Skips the switch when this context and surface are already current on the calling thread,
    // which makes repeated calls cheap.
    if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_) return;
    if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE)
      throw GpuError(cat("making the EGL context current: ", eglErrorText()));
  }
  void swap() override {}
  bool hasWindow() const override { return false; }
  void drawableSize(int& width, int& height) const override { width = height = 0; }
  std::string description() const override {
    return surfaceless_ ? "EGL surfaceless" : "EGL pbuffer";
  }
  bool eglHandles(void*& display, void*& context) const override {
    display = display_;
    context = context_;
    return true;
  }
  std::unique_ptr<SharedContextBackend> createShared() override {
    // The missing surface shows that the config was chosen without pbuffer support, so the shared
    // context must do without one as well.
    return std::make_unique<EglShared>(display_, config_, context_, surface_ == EGL_NO_SURFACE);
  }

 private:
  void create() {
    // eglCreateContext() makes a context for the API bound at that moment, so this has to come
    // first.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
      throw GpuError(
          cat("no GPU context: EGL cannot bind the OpenGL ES API (", eglErrorText(), ")"));
    // Two things are needed: the surfaceless display, and its extension that lets a context be
    // current with no surface. With only the first, a pbuffer is still made, though description()
    // goes on saying surfaceless.
    const bool noSurface = surfaceless_ && hasExtension(eglQueryString(display_, EGL_EXTENSIONS),
                                                        "EGL_KHR_surfaceless_context");
    // The surface type is given even when nothing is required of it: left out, EGL would ask for
    // window support, which a surfaceless display may not offer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                       noSurface ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig& config = config_;
    EGLint found = 0;
    // eglChooseConfig() also succeeds when nothing matches, so the count has to be tested too.
    if (eglChooseConfig(display_, configAttributes, &config, 1, &found) != EGL_TRUE || found == 0)
      throw GpuError("no GPU context: EGL offers no configuration for OpenGL ES 3");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT)
      throw GpuError(
          cat("no GPU context: EGL cannot make an OpenGL ES 3.0 context (", eglErrorText(), ")"));
    if (!noSurface) {
      // Rendering goes to our own framebuffers; the pbuffer only has to exist.
      const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
      if (surface_ == EGL_NO_SURFACE)
        throw GpuError(cat("no GPU context: EGL cannot make a pbuffer (", eglErrorText(), ")"));
    }
    // The constructor thus returns with the context current on the calling thread.
    makeCurrent();
  }

  // Serves both the destructor and a failed constructor. The context is released from the thread
  // first, since EGL would otherwise defer its destruction. Resetting display_ at the end makes
  // another call do nothing.
  void destroy() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // The display is shared process-wide by EGL; terminating it would pull it from under any
    // other context, so it stays initialised.
    surface_ = EGL_NO_SURFACE;
    context_ = EGL_NO_CONTEXT;
    display_ = EGL_NO_DISPLAY;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  // Kept after create() because createShared() needs the same config for its context.
  EGLConfig config_ = nullptr;
  bool surfaceless_ = false;
};

}  // namespace

// Setting forcePbuffer skips the surfaceless attempt and goes straight to the default display.
std::unique_ptr<ContextBackend> createEglBackend(const HeadlessOptions& options) {
  return std::make_unique<EglBackend>(options.forcePbuffer);
}

}  // namespace engine
