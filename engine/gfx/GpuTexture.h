// A GPU texture: RGBA8 images uploaded from CPU pixels, or the colour storage of a render
// target (then RGBA8 or RGB565 and written only by drawing). Shared by whoever draws with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/gfx/GfxTypes.h"

namespace engine {

class GpuContext;
struct ContextLife;

class GpuTexture {
 public:
  // An RGBA8 texture; rgba is width * height * 4 bytes, rows top first, or empty for
  // transparent black. Throws GpuError for a size outside 1 .. the GPU's maximum and
  // std::invalid_argument for a pixel span of the wrong length. The context must be current.
  GpuTexture(GpuContext& context, int width, int height, std::span<const std::uint8_t> rgba,
             TextureFilter filter, TextureWrap wrap);
  ~GpuTexture();
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  ColorFormat format() const { return format_; }
  TextureFilter filter() const { return filter_; }
  TextureWrap wrap() const { return wrap_; }
  // True for the colour storage of a render target: uploads and resizes go through the target.
  bool isRenderTargetColor() const { return targetColor_; }
  // Whether every texel's alpha is known to be 1: always for RGB565, from the pixels for
  // uploads, and as drawn for a render target's RGBA8 colour (the renderer keeps it). The
  // renderer draws such a texture without blending where the result is the same.
  bool opaque() const { return opaque_; }
  // Whether every texel's alpha is known to be 0: from the pixels for uploads (and new storage,
  // transparent black); never for a render target's colour. Drawn with alpha blending such a
  // texture changes nothing, and the renderer skips it.
  bool clear() const { return clear_; }
  // The colour every texel has, when known: a 1 x 1 upload's texel. Never for a target's colour.
  std::optional<Rgba8> solid() const { return solid_; }

  // Replace every pixel (width * height * 4 bytes) or a region (region.width *
  // region.height * 4 bytes, tightly packed). Throw std::invalid_argument for a wrong length or
  // a region outside the texture, std::logic_error on a render target's colour.
  void upload(std::span<const std::uint8_t> rgba);
  void uploadRegion(IntRect region, std::span<const std::uint8_t> rgba);
  // New storage of the new size, transparent black; the object (and whoever holds it) stays.
  void resize(int width, int height);
  void setFilter(TextureFilter filter);
  void setWrap(TextureWrap wrap);

  std::uint32_t glName() const { return name_; }

 private:
  friend class GpuRenderTarget;
  struct TargetColorTag {};
  GpuTexture(GpuContext& context, TargetColorTag, int width, int height, ColorFormat format,
             TextureFilter filter);
  friend class GlRenderer;
  void allocate(int width, int height, const std::uint8_t* rgba);
  void applySampling();

  std::weak_ptr<ContextLife> life_;
  int maxSize_ = 0;
  std::uint32_t name_ = 0;
  int width_ = 0;
  int height_ = 0;
  ColorFormat format_ = ColorFormat::Rgba8;
  bool opaque_ = false;
  bool clear_ = false;
  std::optional<Rgba8> solid_;
  TextureFilter filter_ = TextureFilter::Linear;
  TextureWrap wrap_ = TextureWrap::Clamp;
  bool targetColor_ = false;
};

}  // namespace engine
