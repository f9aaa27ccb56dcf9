/*
 * Keeps a size and format description apart from the GPU target built from it. Constructors and
 * resize only check and store the description; target() compares it with the live target and
 * creates or resizes as needed, and sharedTarget() goes through the same step before sharing
 * ownership.
 */
#include "engine/render/RenderTexture.h"

#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"

namespace engine {

namespace {

void checkSize(int width, int height) {
  if (width < 1 || height < 1 || width > limits::kRenderTextureMaxSide ||
      height > limits::kRenderTextureMaxSide)
    throw std::invalid_argument(cat("render texture size ", width, " x ", height,
                                    " is outside 1 .. ", limits::kRenderTextureMaxSide,
                                    " per side"));
}

}  // namespace

RenderTexture::RenderTexture(const RenderTargetDesc& desc) : desc_(desc) {
  checkSize(desc.width, desc.height);
}

RenderTexture::RenderTexture(int width, int height, ColorFormat color, DepthFormat depth)
    : RenderTexture(RenderTargetDesc{width, height, color, depth}) {}

RenderTexture::~RenderTexture() = default;

void RenderTexture::resize(int width, int height) {
  checkSize(width, height);
  desc_.width = width;
  desc_.height = height;
}

// A target whose context has gone still sits in target_, so the context's life is tested too.
bool RenderTexture::created() const { return target_ && !life_.expired(); }

std::shared_ptr<GpuRenderTarget> RenderTexture::sharedTarget(GpuContext& context) {
  target(context);
  return target_;
}

GpuRenderTarget& RenderTexture::target(GpuContext& context) {
  const auto& now = context.life();
  // Neither side ordering before the other means both share one control block, hence the same
  // context. A new texture's empty life_ counts as expired.
  bool same = !life_.expired() && !life_.owner_before(now) && !now.owner_before(life_);
  if (!target_ || !same) {
    target_ = context.createRenderTarget(desc_);
    life_ = now;
  } else if (target_->width() != desc_.width || target_->height() != desc_.height) {
    target_->resize(desc_.width, desc_.height);
  }
  return *target_;
}

std::shared_ptr<GpuTexture> RenderTexture::colorTexture() const {
  return created() ? target_->colorTexture() : nullptr;
}

}  // namespace engine
