/*
 * Handles drawing surfaces of two kinds: an offscreen framebuffer with a colour texture, or the
 * window's own framebuffer, for which no GL objects are created. allocate() attaches the colour
 * texture and drops any depth buffer, which attachDepth() creates again when it is called.
 * resize() runs the same allocation and goes back to the old size if it fails. The copy and read
 * methods finish with framebuffer 0 bound, so drawing code has to bind its target again
 * afterwards.
 */
#include "engine/gfx/GpuRenderTarget.h"

#include <cstring>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"

namespace engine {

namespace {

// The results are string literals, so the returned view stays valid.
std::string_view framebufferStatusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
      return "mismatched sizes";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "format combination unsupported";
    default:
      return "incomplete";
  }
}

}  // namespace

GpuRenderTarget::GpuRenderTarget(GpuContext& context, const RenderTargetDesc& desc)
    : context_(&context), life_(context.life()), desc_(desc) {
  context.makeCurrent();
  color_.reset(new GpuTexture(context, GpuTexture::TargetColorTag{}, desc.width, desc.height,
                              desc.color, desc.filter));
  // The destructor does not run for an object whose constructor throws, so the framebuffer has to
  // be released here. color_ is a member and cleans up after itself.
  try {
    allocate();
  } catch (...) {
    release();
    throw;
  }
}

// Sets neither context nor life token, so the destructor finds no live context and releases
// nothing.
GpuRenderTarget::GpuRenderTarget(WindowTag, int width, int height) : window_(true) {
  desc_.width = width;
  desc_.height = height;
  desc_.depth = DepthFormat::Depth24;
}

GpuRenderTarget::~GpuRenderTarget() {
  // The last owner may let go while another context is current; the scope switches to the right
  // one for the deletes and then back.
  ContextScope scope(life_);
  if (scope.alive()) release();
}

void GpuRenderTarget::allocate() {
  gl::clearErrors();
  // Generated once: a resize keeps the framebuffer's name and only renews what is attached.
  if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_->glName(), 0);
  // The depth buffer of the old size goes; a new one comes with the first draw that tests depth.
  if (depth_ != 0) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depth_);
    depth_ = 0;
  }
  // A clear still owed belonged to the depth buffer just dropped.
  depthClearOwed_ = false;
  // The status is that of the bound framebuffer, so it is fetched before unbinding. The checks
  // come after, so a throw leaves framebuffer 0 bound.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::check(cat("allocating a ", desc_.width, " x ", desc_.height, " render target"));
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw GpuError(cat("render target ", desc_.width, " x ", desc_.height, " ",
                       colorFormatName(desc_.color), ": ", framebufferStatusName(status)));
}

void GpuRenderTarget::attachDepth() {
  // Nothing to do for the window, for a target without depth, or when a buffer is already
  // attached, so repeated calls are cheap.
  if (window_ || desc_.depth == DepthFormat::None || depth_ != 0) return;
  gl::clearErrors();
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(
      GL_RENDERBUFFER,
      desc_.depth == DepthFormat::Depth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
      desc_.width, desc_.height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // Stays bound on return, unlike in allocate().
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Read directly instead of through gl::check, because the failed buffer must be detached and
  // deleted before the throw. The target then still works for colour alone, and a later call can
  // try again.
  const GLenum error = glGetError();
  if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depth_);
    depth_ = 0;
    throw GpuError(
        cat("depth buffer for a render target ", desc_.width, " x ", desc_.height, " ",
            colorFormatName(desc_.color), " + ", depthFormatName(desc_.depth), ": ",
            status != GL_FRAMEBUFFER_COMPLETE ? framebufferStatusName(status) : "out of memory"));
  }
  // A new buffer counts as cleared: nothing has tested depth in this target before.
  depthClearOwed_ = true;
}

void GpuRenderTarget::release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
  // Zeroed so that a second release does nothing and allocate() would generate a new framebuffer.
  framebuffer_ = depth_ = 0;
}

void GpuRenderTarget::resize(int width, int height) {
  if (window_) throw std::logic_error("the window's framebuffer follows the window");
  // The same size keeps the picture and the depth buffer.
  if (width == desc_.width && height == desc_.height) return;
  const int maxSize = color_->maxSize_;
  // Rejected before anything changes, so a width of 0 or maxSize + 1 leaves the target as it was.
  if (width < 1 || height < 1 || width > maxSize || height > maxSize)
    throw GpuError(cat("a render target of ", width, " x ", height, " is outside 1 .. ", maxSize,
                       " pixels a side"));
  ContextScope scope(life_);
  if (!scope.alive()) throw GpuError("render target resize after its GPU context was released");
  const int oldWidth = desc_.width, oldHeight = desc_.height;
  try {
    color_->allocate(width, height, nullptr);
    // Updated before allocate(), which names the size in its errors; attachDepth() later sizes the
    // depth buffer from it too.
    desc_.width = width;
    desc_.height = height;
    allocate();
  } catch (...) {
    // Leave a consistent, if old-sized, target behind.
    desc_.width = oldWidth;
    desc_.height = oldHeight;
    // A second failure in here must not replace the first, which the throw below passes on. The
    // old size comes back, but no pixels are handed over to restore the picture.
    guarded("Restoring a render target ", [&] {
      color_->allocate(oldWidth, oldHeight, nullptr);
      allocate();
    });
    throw;
  }
}

void GpuRenderTarget::copyColorFrom(const GpuRenderTarget& source) {
  if (window_ || source.window_ || source.width() != width() || source.height() != height())
    throw std::invalid_argument(cat("a colour copy needs two offscreen targets of one size, not ",
                                    source.width(), " x ", source.height(), " into ", width(),
                                    " x ", height()));
  ContextScope scope(life_);
  if (!scope.alive()) throw GpuError("colour copy after the GPU context was released");
  gl::clearErrors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  // Blits obey the scissor box, so one left over from drawing would cut the copy short. The test
  // stays off afterwards.
  glDisable(GL_SCISSOR_TEST);
  // Both rectangles are the full, equal size, so nothing is scaled and nearest filtering copies
  // pixel for pixel.
  glBlitFramebuffer(0, 0, width(), height(), 0, 0, width(), height(), GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  // GL_FRAMEBUFFER resets the read and the draw binding together.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::check("copying a render target's colour");
}

PixelImage GpuRenderTarget::readPixels() const {
  ContextScope scope(life_);
  // The window target has no life token, so it is let through without one. No context is switched
  // for it either: the window's context must already be current.
  if (!window_ && !scope.alive()) throw GpuError("readback after the GPU context was released");
  PixelImage image;
  image.width = desc_.width;
  image.height = desc_.height;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  gl::clearErrors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Reads into CPU memory, so it blocks until the queued drawing to this target is done;
  // GpuReadback avoids that wait.
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl::check("reading a render target back");
  if (window_) {
    // The window is drawn the GL way up (row 0 at the bottom); images are top first.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows in pairs from the outside in. With a height of 5, 5 / 2 = 2 rounds swap rows 0
    // and 4, then 1 and 3, and the middle row stays.
    for (int y = 0; y < image.height / 2; ++y) {
      std::uint8_t* a = &image.rgba[y * row];
      std::uint8_t* b = &image.rgba[(image.height - 1 - y) * row];
      std::memcpy(swap.data(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, swap.data(), row);
    }
  }
  return image;
}

}  // namespace engine
