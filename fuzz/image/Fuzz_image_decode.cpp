// Any bytes as an image file: probe and decode must return a result, never crash, and a
// decoded image must have the size its headers claim. The first byte picks a downscale so the
// scaled JPEG and resize paths are reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/image/ImageDecoder.h"

// Debian's libheif 1.15 with dav1d loses a 40-byte dav1d buffer on some malformed AV1 data;
// that is the library's (see docs/engine-image.md), not what this target
// hunts for. Every other leak still fails the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::uint32_t maxSide = size > 0 && (data[0] & 1) ? 37 : 0;
  const engine::ImageResult<engine::Image> image =
      engine::ImageDecoder({.maxSide = maxSide}).decode(bytes);
  if (image.ok()) {
    const engine::Image& i = image.value();
    if (i.empty()) std::abort();
    if (maxSide != 0 && (i.width() > maxSide || i.height() > maxSide)) std::abort();
    // What decodes must also probe, with the same size unless shrunk. Either way round: a PNG
    // may carry its orientation after the image data, where a probe does not look.
    const engine::ImageResult<engine::ImageInfo> info = engine::ImageDecoder::probe(bytes);
    if (!info.ok()) std::abort();
    const std::uint32_t w = info.value().width;
    const std::uint32_t h = info.value().height;
    const bool sameSize =
        (i.width() == w && i.height() == h) || (i.width() == h && i.height() == w);
    if (maxSide == 0 && !sameSize) std::abort();
  } else if (image.error().empty()) {
    std::abort();
  }
  return 0;
}
