// What a quick look at an image file tells: its container format, stored size and the EXIF
// orientation that still has to be applied to the stored pixels to stand the picture upright.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class ImageFormat { Unknown, Jpeg, Png, Webp, Heic, Avif };

// "unknown", "jpeg", "png", "webp", "heic", "avif".
std::string_view imageFormatName(ImageFormat format);

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  std::uint32_t width = 0;  // as stored, before orientation
  std::uint32_t height = 0;
  // EXIF orientation 1..8 (1 = upright). HEIC and AVIF always report 1: their decoder applies
  // the container's own rotation and mirroring, and the sizes above are already after it.
  int orientation = 1;
  bool animated = false;  // WebP with several frames; only the first is ever decoded

  // Size once oriented: orientations 5 to 8 swap the sides.
  std::uint32_t uprightWidth() const { return orientation >= 5 ? height : width; }
  std::uint32_t uprightHeight() const { return orientation >= 5 ? width : height; }
};

}  // namespace engine
