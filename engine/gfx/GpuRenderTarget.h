// A framebuffer that cameras render into: colour RGBA8 or RGB565 in a texture that can be drawn
// with afterwards, and optionally a 16- or 24-bit depth buffer. The window's own framebuffer is
// a target too, so drawing code never asks where its pixels go.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/gfx/GfxTypes.h"

namespace engine {

class GpuContext;
class GpuTexture;
struct ContextLife;

struct RenderTargetDesc {
  int width = 720;  // pixels
  int height = 1280;
  ColorFormat color = ColorFormat::Rgba8;
  DepthFormat depth = DepthFormat::None;
  TextureFilter filter = TextureFilter::Linear;  // how the colour texture is sampled
};

class GpuRenderTarget {
 public:
  // Throws GpuError for a size outside 1 .. the GPU's maximum or an incomplete framebuffer.
  // Contents are undefined until the first clear. The context must be current.
  GpuRenderTarget(GpuContext& context, const RenderTargetDesc& desc);
  ~GpuRenderTarget();
  GpuRenderTarget(const GpuRenderTarget&) = delete;
  GpuRenderTarget& operator=(const GpuRenderTarget&) = delete;

  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  const RenderTargetDesc& desc() const { return desc_; }
  bool isWindow() const { return window_; }
  bool hasDepth() const { return desc_.depth != DepthFormat::None; }

  // The colour as a texture to draw with (uv (0, 0) is the target's top-left); null for the
  // window. The same object across resizes.
  const std::shared_ptr<GpuTexture>& colorTexture() const { return color_; }

  // New storage of the new size; contents undefined until cleared.
  void resize(int width, int height);

  // Reads the colour back now, waiting for all drawing queued before it; RGB565 comes back
  // expanded to RGBA8 with alpha 255. For tests and snapshots: per-frame reads go through
  // GpuReadback, which does not stall. The window reads the frame being drawn, so call it
  // before present().
  PixelImage readPixels() const;

  // Copies the source's colour into this target's, which must have the same size; where the
  // formats match that is a plain copy of the pixels (no drawing). Both offscreen, same context.
  // Throws std::invalid_argument for another size or the window.
  void copyColorFrom(const GpuRenderTarget& source);

  std::uint32_t glFramebuffer() const { return framebuffer_; }

 private:
  friend class GpuContext;
  friend class GlRenderer;
  struct WindowTag {};
  GpuRenderTarget(WindowTag, int width, int height);
  void allocate();
  void release();
  // The depth buffer is made and attached at the first draw that tests depth (the framebuffer
  // is bound then): a target that never does keeps none, which also lets the rasteriser skip
  // drawing under opaque shapes. Throws GpuError when the combination cannot be drawn into.
  void attachDepth();
  bool depthAttached() const { return window_ || depth_ != 0; }

  GpuContext* context_ = nullptr;
  std::weak_ptr<ContextLife> life_;
  RenderTargetDesc desc_;
  bool window_ = false;
  std::shared_ptr<GpuTexture> color_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t depth_ = 0;
  // A whole-target depth clear asked for and not yet done: it is done before the first draw
  // that tests depth, so passes that never test it do not pay for filling the buffer.
  bool depthClearOwed_ = false;
};

}  // namespace engine
