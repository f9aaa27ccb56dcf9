// Writing RGBA images as PNG: to memory, or to a file that appears complete or not at all.
// Reading a PNG back is ImageDecoder::decode / decodeFile like any other image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageResult.h"

namespace engine {

// 8-bit RGBA, not interlaced. Fails for an empty image.
ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image);

// Encodes, writes to a temporary file in the destination's folder, flushes it to disk and
// renames it over path, so readers see the old file or the whole new one, never a part. On
// failure the temporary file is removed and path is untouched.
ImageResult<void> writePng(const std::filesystem::path& path, const Image& image);

// The write-then-rename of writePng for bytes already encoded (writeJpeg uses it too).
ImageResult<void> writeImageFile(const std::filesystem::path& path,
                                 const std::vector<std::uint8_t>& bytes);

}  // namespace engine
