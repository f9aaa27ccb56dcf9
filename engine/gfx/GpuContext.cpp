/*
 * Creates and owns one GL context and what every drawing needs from it: compiled programs, a white
 * texture and a screen target. A factory picks the backend and hands over to initialise(), which
 * checks the GL version before building anything. A thread-local pointer records which GpuContext
 * is current, so repeated makeCurrent() calls cost nothing. Resources keep a weak life token; the
 * destructor clears it, which is how ContextScope and later deletes learn that the context is
 * gone.
 */
#include "engine/gfx/GpuContext.h"

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gfx/backend/ContextBackend.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"
#include "engine/gfx/backend/GlPrograms.h"

namespace engine {

namespace {
thread_local GpuContext* tCurrent = nullptr;

// glGetString gives null when it fails, and building a std::string from null is undefined. The
// empty result then fails the version check in initialise().
std::string glString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text == nullptr ? std::string() : std::string(text);
}
}  // namespace

ContextScope::ContextScope(const std::weak_ptr<ContextLife>& life) {
  auto alive = life.lock();
  // Two ways to be gone: the token has expired, or something still holds it but ~GpuContext has
  // cleared its pointer. No switch happens in either case.
  if (!alive || alive->context == nullptr) return;
  context_ = alive->context;
  previous_ = GpuContext::current();
  if (previous_ != context_) context_->makeCurrent();
}

ContextScope::~ContextScope() {
  if (context_ != nullptr && previous_ != nullptr && previous_ != context_) {
    // Runs only if a different context was current before. An exception leaving a destructor would
    // end the program, so the switch goes through guarded.
    guarded("Restoring the GPU context ", [&] { previous_->makeCurrent(); });
  }
}

std::unique_ptr<GpuContext> GpuContext::createHeadless(const HeadlessOptions& options) {
  // Owned from the start, so when the backend or initialise() throws, ~GpuContext cleans up the
  // half-built object. That is why the destructor tests its members for null.
  std::unique_ptr<GpuContext> context(new GpuContext());
  context->headless_ = true;
  context->backend_ = createEglBackend(options);
  context->initialise(options.width, options.height);
  return context;
}

std::unique_ptr<GpuContext> GpuContext::createWindowed(const WindowOptions& options) {
  std::unique_ptr<GpuContext> context(new GpuContext());
  context->headless_ = false;
  context->backend_ = createSdlBackend(options);
  context->initialise(0, 0);
  return context;
}

void GpuContext::initialise(int screenWidth, int screenHeight) {
  // Recorded without a backend call: the GL queries below rely on the new backend having left its
  // context current.
  tCurrent = this;
  info_.backend = backend_->description();
  info_.renderer = glString(GL_RENDERER);
  info_.version = glString(GL_VERSION);
  // "OpenGL ES 3.x ...": anything older cannot run the shaders or the readback.
  if (info_.version.rfind("OpenGL ES 3", 0) != 0)
    throw GpuError(cat("no GPU context: need OpenGL ES 3.0, got \"", info_.version, "\""));
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info_.maxTextureSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl::clearErrors();

  // Must come before the screen target, whose constructor copies the token from life().
  life_ = std::make_shared<ContextLife>(ContextLife{this});
  programs_ = std::make_unique<GlPrograms>(compilePrograms());
  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = createTexture(1, 1, white, TextureFilter::Nearest, TextureWrap::Repeat);
  if (backend_->hasWindow()) {
    int w = 0, h = 0;
    backend_->drawableSize(w, h);
    screen_.reset(new GpuRenderTarget(GpuRenderTarget::WindowTag{}, w, h));
  } else {
    screen_ = std::make_unique<GpuRenderTarget>(
        *this,
        RenderTargetDesc{screenWidth, screenHeight, ColorFormat::Rgba8, DepthFormat::Depth24});
  }
  log::info(cat("gpu: ", info_.backend, ", ", info_.renderer, ", ", info_.version));
}

GpuContext::~GpuContext() {
  guarded("Releasing the GPU context ", [&] {
    // GL objects can only be deleted with their context current, so they go first and the backend
    // last.
    if (backend_) makeCurrent();
    screen_.reset();
    white_.reset();
    if (programs_) programs_->release();
  });
  // Resources still held elsewhere see the context gone and skip their deletes.
  if (life_) life_->context = nullptr;
  life_.reset();
  backend_.reset();
  if (tCurrent == this) tCurrent = nullptr;
}

std::unique_ptr<SharedContextBackend> GpuContext::createShared() {
  return backend_ ? backend_->createShared() : nullptr;
}

bool GpuContext::eglHandles(void*& display, void*& context) const {
  return backend_ && backend_->eglHandles(display, context);
}

void GpuContext::makeCurrent() {
  if (tCurrent == this) return;
  backend_->makeCurrent();
  // Set after the backend call, so if that throws the old record stays and the next call tries
  // again.
  tCurrent = this;
}

void GpuContext::reclaim() {
  backend_->makeCurrent();
  tCurrent = this;
}

GpuContext* GpuContext::current() { return tCurrent; }

void GpuContext::resizeScreen(int width, int height) {
  if (!headless_) throw std::logic_error("the window's screen follows the window");
  makeCurrent();
  screen_->resize(width, height);
}

void GpuContext::present() {
  makeCurrent();
  if (!backend_->hasWindow()) {
    glFlush();
    return;
  }
  backend_->swap();
  int w = 0, h = 0;
  backend_->drawableSize(w, h);
  // Written directly because resize() refuses window targets, and there is no storage of ours to
  // reallocate.
  screen_->desc_.width = w;
  screen_->desc_.height = h;
}

void GpuContext::finish() {
  makeCurrent();
  glFinish();
}

std::shared_ptr<GpuTexture> GpuContext::createTexture(int width, int height,
                                                      std::span<const std::uint8_t> rgba,
                                                      TextureFilter filter, TextureWrap wrap) {
  makeCurrent();
  return std::make_shared<GpuTexture>(*this, width, height, rgba, filter, wrap);
}

std::shared_ptr<GpuRenderTarget> GpuContext::createRenderTarget(const RenderTargetDesc& desc) {
  makeCurrent();
  return std::make_shared<GpuRenderTarget>(*this, desc);
}

}  // namespace engine
