// Writing RGBA images as baseline JPEG (alpha dropped), to memory or to a file that appears
// complete or not at all, like PngWriter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageResult.h"

namespace engine {

// quality 1..100 as libjpeg's scale. Fails for an empty image.
ImageResult<std::vector<std::uint8_t>> encodeJpeg(const Image& image, int quality = 92);
ImageResult<void> writeJpeg(const std::filesystem::path& path, const Image& image,
                            int quality = 92);

}  // namespace engine
