/*
 * Turns an image format into a fixed lowercase name; the returned views point at string literals,
 * so they stay valid for good.
 */
#include "engine/image/ImageInfo.h"

namespace engine {

std::string_view imageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return "jpeg";
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Webp:
      return "webp";
    case ImageFormat::Heic:
      return "heic";
    case ImageFormat::Avif:
      return "avif";
    case ImageFormat::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace engine
