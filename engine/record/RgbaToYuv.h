// Colour conversion of recorded frames: full-range RGBA in, BT.709 limited-range yuv420p out,
// matching what the video stream is tagged with.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace engine {

class RgbaToYuv {
 public:
  RgbaToYuv(int width, int height);  // throws std::runtime_error
  ~RgbaToYuv();
  RgbaToYuv(const RgbaToYuv&) = delete;
  RgbaToYuv& operator=(const RgbaToYuv&) = delete;

  // rgba: height rows of width * 4 bytes, stride apart; out: an allocated yuv420p frame of the
  // same size.
  void convert(const std::uint8_t* rgba, std::size_t stride, AVFrame* out);

 private:
  SwsContext* sws_ = nullptr;
  int height_;
};

}  // namespace engine
