// Private to engine/image: the size check every codec runs on a file's declared dimensions
// before it allocates anything, and the shape the codecs hand their result back in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/image/Image.h"
#include "engine/image/ImageInfo.h"
#include "engine/image/ImageResult.h"

namespace engine::image_detail {

// Empty when width x height is decodable; otherwise the reason, naming the limit.
std::string checkDimensions(std::uint64_t width, std::uint64_t height);

struct Decoded {
  Image image;
  int orientation = 1;  // still to apply
};

using Bytes = std::span<const std::uint8_t>;

// Each codec: probe reads headers only; decode returns full-size pixels except where
// maxSide lets the codec itself decode smaller (JPEG); the caller finishes the downscale.
ImageResult<ImageInfo> probeJpeg(Bytes bytes);
ImageResult<Decoded> decodeJpeg(Bytes bytes, std::uint32_t maxSide);
ImageResult<ImageInfo> probePng(Bytes bytes);
ImageResult<Decoded> decodePng(Bytes bytes);
ImageResult<ImageInfo> probeWebp(Bytes bytes);
ImageResult<Decoded> decodeWebp(Bytes bytes);
ImageResult<ImageInfo> probeHeif(Bytes bytes, ImageFormat format);
ImageResult<Decoded> decodeHeif(Bytes bytes);

}  // namespace engine::image_detail
