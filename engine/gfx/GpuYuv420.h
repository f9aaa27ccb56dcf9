// Converts a drawn picture to the recorder's video format on the GPU: BT.709 limited-range
// 4:2:0, with the recorder's CPU conversion's coefficients and chroma filter (each pair of pixels
// averaged across, rows weighted 1-3-3-1 down, edges repeated), so the two give the same
// pictures to within a level. The result is an RGBA8 target of a quarter of the width and one
// and a half times the height, a third of the picture's bytes, laid out so one read gives the
// planes (see Yuv420Planes). Reading back a third of the bytes and skipping the CPU conversion
// pays where a GPU shades the pass; a software rasteriser spends more CPU on it than the CPU
// conversion does.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/gfx/GpuRenderTarget.h"

namespace engine {

class GpuContext;
class GpuTexture;
struct ContextLife;

// Where the planes lie in a read of a conversion target of a width x height picture: the luma
// rows first, then each row holds one row of U followed by the same row of V.
struct Yuv420Planes {
  const std::uint8_t* data[3] = {};
  int stride[3] = {};  // bytes from one row to the next, per plane
};

class GpuYuv420 {
 public:
  // Whether a picture of this size can be converted here: an even height and a width that
  // is a multiple of 8 (each chroma row fills whole texels).
  static bool fits(int width, int height);
  // The conversion target for a width x height picture (fits(width, height) must hold).
  static RenderTargetDesc targetDesc(int width, int height);
  static Yuv420Planes planes(const std::uint8_t* read, int width, int height);

  // Builds the shader; throws GpuError when it does not build. The context must be current.
  explicit GpuYuv420(GpuContext& context);
  ~GpuYuv420();
  GpuYuv420(const GpuYuv420&) = delete;
  GpuYuv420& operator=(const GpuYuv420&) = delete;

  // Queues the conversion of picture (RGBA8, rows top first, of a size that fits) into planes,
  // a target made from targetDesc(picture's size). Throws std::invalid_argument for sizes that
  // do not match.
  void convert(const GpuTexture& picture, GpuRenderTarget& planes);

 private:
  std::weak_ptr<ContextLife> life_;
  std::uint32_t program_ = 0;
  std::uint32_t vertexArray_ = 0;
  int widthLocation_ = -1, heightLocation_ = -1;
};

}  // namespace engine
