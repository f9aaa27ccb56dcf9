// One decoded video picture, ready to upload as a texture.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct VideoFrame {
  int width = 0;  // pixels, after turning and scaling
  int height = 0;
  // RGBA8, rows top to bottom, no padding: width * height * 4 bytes.
  std::vector<std::uint8_t> pixels;
  // The frame is the picture for times in [startMs, endMs), on the video's own clock that
  // starts at 0 with its first frame. The last frame ends at the video's duration.
  double startMs = 0;
  double endMs = 0;
};

}  // namespace engine
