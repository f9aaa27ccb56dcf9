/*
 * Creates, fills and resizes the GL texture behind a GpuTexture, and keeps on the CPU what is
 * known about its alpha, so the renderer can ask without reading the GPU. Both constructors and
 * resize() go through allocate(), which replaces the storage and works out size, opaque_, clear_
 * and solid_ afresh; uploadRegion() writes into the existing storage and updates the same facts.
 * After construction, GL is reached through a ContextScope, and GL calls are made only while it is
 * alive.
 */
#include "engine/gfx/GpuTexture.h"

#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"

namespace engine {

namespace {

// The limit applies to each side, not to the area. Callers run this before they create a name or
// touch the storage, so a refused size leaves nothing to undo and a refused resize keeps the old
// pixels.
void checkSize(int width, int height, int maxSize, std::string_view what) {
  if (width < 1 || height < 1 || width > maxSize || height > maxSize)
    throw GpuError(
        cat(what, " of ", width, " x ", height, " is outside 1 .. ", maxSize, " pixels a side"));
}

// Both factors are widened before multiplying: 32768 x 32768 x 4 is 4294967296, too much for a
// 32-bit int. A negative side would turn into a huge count, so callers rule that out first.
std::size_t rgbaBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

GpuTexture::GpuTexture(GpuContext& context, int width, int height,
                       std::span<const std::uint8_t> rgba, TextureFilter filter, TextureWrap wrap)
    : life_(context.life()), maxSize_(context.info().maxTextureSize), filter_(filter), wrap_(wrap) {
  checkSize(width, height, maxSize_, "a texture");
  if (!rgba.empty() && rgba.size() != rgbaBytes(width, height))
    throw std::invalid_argument(
        cat("texture pixels: ", rgba.size(), " bytes for ", width, " x ", height));
  context.makeCurrent();
  glGenTextures(1, &name_);
  // The destructor does not run for a constructor that throws, so the name has to be deleted here
  // or it would leak.
  try {
    allocate(width, height, rgba.empty() ? nullptr : rgba.data());
  } catch (...) {
    glDeleteTextures(1, &name_);
    throw;
  }
}

// Unlike the public constructor this one does not make the context current, so the caller must
// have done so.
GpuTexture::GpuTexture(GpuContext& context, TargetColorTag, int width, int height,
                       ColorFormat format, TextureFilter filter)
    : life_(context.life()),
      maxSize_(context.info().maxTextureSize),
      format_(format),
      filter_(filter),
      targetColor_(true) {
  checkSize(width, height, maxSize_, "a render target");
  glGenTextures(1, &name_);
  try {
    allocate(width, height, nullptr);
  } catch (...) {
    glDeleteTextures(1, &name_);
    throw;
  }
}

GpuTexture::~GpuTexture() {
  ContextScope scope(life_);
  if (scope.alive() && name_ != 0) glDeleteTextures(1, &name_);
}

namespace {

// The alphas of tightly packed RGBA8 rows: whether all are 255, whether all are 0.
struct Alphas {
  bool opaque, clear;
};
// ANDing keeps 255 only if every alpha is 255, and ORing keeps 0 only if every alpha is 0. Alphas
// 255 and 254 give all = 254 and any = 255, so neither flag holds. An empty span would report
// both.
Alphas alphas(std::span<const std::uint8_t> rgba) {
  std::uint8_t all = 255, any = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    all &= rgba[i];
    any |= rgba[i];
  }
  return {all == 255, any == 0};
}

}  // namespace

void GpuTexture::allocate(int width, int height, const std::uint8_t* rgba) {
  gl::clearErrors();
  glBindTexture(GL_TEXTURE_2D, name_);
  // Only the render target constructor can set this format, and it passes no pixels, so there is
  // never anything to upload here.
  if (format_ == ColorFormat::Rgb565) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 nullptr);
  } else if (rgba == nullptr && !targetColor_) {
    // GLES leaves new storage undefined; CPU textures promise transparent black.
    const std::vector<std::uint8_t> zeros(rgbaBytes(width, height), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zeros.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  width_ = width;
  height_ = height;
  // Without pixels the answer follows from the kind of texture: a CPU texture was just filled with
  // zeros, so it is clear, while a target's colour is undefined and counts as neither.
  const Alphas a = rgba != nullptr && !targetColor_ ? alphas({rgba, rgbaBytes(width, height)})
                                                    : Alphas{false, !targetColor_};
  // RGB565 stores no alpha and samples as 1, so it is opaque whatever is drawn into it.
  opaque_ = format_ == ColorFormat::Rgb565 || a.opaque;
  clear_ = format_ != ColorFormat::Rgb565 && a.clear;
  // A resize may turn a 1 x 1 texture into a larger one, so the old colour must not survive.
  solid_.reset();
  if (width == 1 && height == 1 && !targetColor_)
    solid_ = rgba ? Rgba8{rgba[0], rgba[1], rgba[2], rgba[3]} : Rgba8{0, 0, 0, 0};
  applySampling();
  gl::check(cat("allocating a ", width, " x ", height, " ", colorFormatName(format_), " texture"));
}

// A new GL texture starts with a minifying filter that wants mipmaps. Only level 0 exists here, so
// the texture would be incomplete until this has run; allocate() therefore calls it each time.
void GpuTexture::applySampling() {
  const GLint filter = filter_ == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
  const GLint wrap = wrap_ == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GpuTexture::upload(std::span<const std::uint8_t> rgba) {
  uploadRegion({0, 0, width_, height_}, rgba);
}

void GpuTexture::uploadRegion(IntRect region, std::span<const std::uint8_t> rgba) {
  if (targetColor_)
    throw std::logic_error("a render target's colour is written by drawing, not uploads");
  // Subtracting from the texture's size cannot overflow once x and y are known to be non-negative,
  // whereas x + width could. In a texture 100 wide, x = 90 and width = 20 fail because 20 > 10.
  if (region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0 ||
      region.width > width_ - region.x || region.height > height_ - region.y)
    throw std::invalid_argument(cat("texture region ", region.x, ",", region.y, " ", region.width,
                                    " x ", region.height, " outside ", width_, " x ", height_));
  if (rgba.size() != rgbaBytes(region.width, region.height))
    throw std::invalid_argument(
        cat("texture pixels: ", rgba.size(), " bytes for ", region.width, " x ", region.height));
  // Checked after the validation, so a bad position is still reported for an empty region. It must
  // come before the solid_ update, which reads rgba[0].
  if (region.empty()) return;
  ContextScope scope(life_);
  if (!scope.alive()) throw GpuError("texture upload after its GPU context was released");
  gl::clearErrors();
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.width, region.height, GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.data());
  const bool whole = region.width == width_ && region.height == height_;
  const Alphas a = alphas(rgba);
  // A partial upload can only lose a flag, because the texels outside it keep their old alphas. If
  // a 2 x 2 patch with alpha 128 lands in an opaque 4 x 4 texture, opaque_ drops to false, and an
  // opaque patch over the same spot does not bring it back; an upload of the whole texture does.
  opaque_ = (whole || opaque_) && a.opaque;
  clear_ = (whole || clear_) && a.clear;
  if (width_ == 1 && height_ == 1) solid_ = Rgba8{rgba[0], rgba[1], rgba[2], rgba[3]};
  gl::check("uploading texture pixels");
}

void GpuTexture::resize(int width, int height) {
  if (targetColor_) throw std::logic_error("resize a render target through the target");
  checkSize(width, height, maxSize_, "a texture");
  ContextScope scope(life_);
  if (!scope.alive()) throw GpuError("texture resize after its GPU context was released");
  allocate(width, height, nullptr);
}

// The choice is stored even when the context is gone, so filter() still reports it; allocate()
// applies the stored value again to new storage.
void GpuTexture::setFilter(TextureFilter filter) {
  filter_ = filter;
  ContextScope scope(life_);
  if (scope.alive()) applySampling();
}

void GpuTexture::setWrap(TextureWrap wrap) {
  wrap_ = wrap;
  ContextScope scope(life_);
  if (scope.alive()) applySampling();
}

}  // namespace engine
