// A render texture asset: a target a camera renders into, drawn afterwards like any texture
// (a raw image shows it). Any size; colour RGBA8 or the 16-bit RGB 5-6-5 of the preview and
// export; a depth buffer where asked. The GPU target is made at its first use on the main thread.
#pragma once

#include <memory>
#include <string_view>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/scene/Asset.h"

namespace engine {

class GpuContext;
class GpuTexture;
struct ContextLife;

class RenderTexture : public Asset {
 public:
  static constexpr std::string_view kAssetType = "RenderTexture";
  std::string_view assetType() const override { return kAssetType; }

  // Throws std::invalid_argument for a size outside 1 .. limits::kRenderTextureMaxSide.
  explicit RenderTexture(const RenderTargetDesc& desc);
  RenderTexture(int width, int height, ColorFormat color = ColorFormat::Rgba8,
                DepthFormat depth = DepthFormat::None);
  ~RenderTexture() override;

  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  const RenderTargetDesc& desc() const { return desc_; }
  // Takes effect at the next use; the GPU colour texture keeps its identity.
  void resize(int width, int height);

  // Main thread, a context current: the target, made (or resized) now if needed.
  GpuRenderTarget& target(GpuContext& context);
  // The same, shared: for whoever must keep it past this texture's life (a pass not drawn yet).
  std::shared_ptr<GpuRenderTarget> sharedTarget(GpuContext& context);
  // The colour texture once the target exists (after a camera rendered into it or target()),
  // else null.
  std::shared_ptr<GpuTexture> colorTexture() const;
  // Whether the GPU target exists.
  bool created() const;

 private:
  RenderTargetDesc desc_;
  std::shared_ptr<GpuRenderTarget> target_;
  std::weak_ptr<ContextLife> life_;
};

}  // namespace engine
