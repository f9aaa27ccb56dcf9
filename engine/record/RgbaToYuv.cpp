/*
 * Wraps one swscale context that turns RGBA pictures into yuv420p of the same size. The
 * constructor fixes size and colour tables once, so convert only passes pointers and strides for
 * each picture.
 */
#include "engine/record/RgbaToYuv.h"

#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace engine {

RgbaToYuv::RgbaToYuv(int width, int height) : height_(height) {
  sws_ = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                        SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) throw std::runtime_error("cannot set up the colour conversion");
  // swscale defaults to BT.601 coefficients; HD video is BT.709. For an RGB source only the
  // destination table matters.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // The 1 and 0 mark full range in and limited range out; 1 << 16 is 1.0 in 16.16 fixed point,
  // leaving contrast and saturation unchanged.
  if (sws_setColorspaceDetails(sws_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) {
    sws_freeContext(sws_);
    throw std::runtime_error("the colour conversion does not support BT.709");
  }
}

RgbaToYuv::~RgbaToYuv() { sws_freeContext(sws_); }

void RgbaToYuv::convert(const std::uint8_t* rgba, std::size_t stride, AVFrame* out) {
  const std::uint8_t* src[1] = {rgba};
  const int srcStride[1] = {static_cast<int>(stride)};
  if (sws_scale(sws_, src, srcStride, 0, height_, out->data, out->linesize) != height_)
    throw std::runtime_error("colour conversion failed");
}

}  // namespace engine
