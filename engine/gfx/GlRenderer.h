// Submits draw lists to render targets. The one place that turns DrawList commands into GL
// calls: consecutive commands that share state become one draw call, and state is only set
// when it changes. Cameras and canvases drive it; they never call GL themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"
#include "engine/gfx/GfxTypes.h"

namespace engine {

class GpuContext;
class GpuRenderTarget;
class GpuTexture;
struct ContextLife;

// Counts since the last resetStats, to check batching and to show in a debug overlay.
struct RenderStats {
  std::uint64_t drawCalls = 0;
  std::uint64_t commands = 0;
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  std::uint64_t fills = 0;  // quads of one colour over the whole viewport, done as clears
};

class GlRenderer {
 public:
  explicit GlRenderer(GpuContext& context);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Where the following clears and submits go. The viewport is in target pixels (top-left
  // origin); none means the whole target. The target must outlive its use here.
  void setTarget(GpuRenderTarget& target, std::optional<IntRect> viewport = std::nullopt);
  // Both limited to the viewport. Depth clears to 1 (far) and is a no-op without a depth buffer;
  // a clear of the whole target's depth is put off until a draw tests depth.
  void clear(Color color, bool alsoDepth = true);
  void clearDepth();
  // Draws the list with the view-projection (world or canvas units to NDC, y = +1 at the top).
  // Clip rectangles are in target pixels and cut to the viewport.
  void submit(const DrawList& list, const Mat4& viewProjection);

  // The texture that drawing `list` over the whole of `target` would only copy, or null: one
  // quad of the default shader, untinted in opaque white, unclipped and without depth, covering
  // the target and showing a texture of the target's size texel for pixel at the same rows and
  // columns, opaque or drawn unblended. Drawing it writes that texture's texels unchanged (RGB565
  // expanded to 8 bits a channel), so whoever only reads the target may read the texture instead.
  static const GpuTexture* copiedTexture(const DrawList& list, const Mat4& viewProjection,
                                         const GpuRenderTarget& target);

  const RenderStats& stats() const { return stats_; }
  void resetStats() { stats_ = {}; }

 private:
  struct Buffers;
  struct Fills;
  void bindTarget();
  void applyScissor(const std::optional<IntRect>& clip);
  // Whether a depth clear of the viewport must be done now; a whole-target one is owed instead.
  bool owesDepthClear();
  bool coversTarget() const;
  void payDepthClear();
  // Whether, and with which colours, quads of one colour can be clears in targets of the format;
  // measured at the first call for the format (measureFills).
  const Fills& fillsFor(ColorFormat format);
  void measureFills(ColorFormat format, Fills& fills);

  GpuContext* context_;
  std::weak_ptr<ContextLife> life_;
  GpuRenderTarget* target_ = nullptr;
  IntRect viewport_;
  std::unique_ptr<Buffers> buffers_;
  RenderStats stats_;
};

}  // namespace engine
