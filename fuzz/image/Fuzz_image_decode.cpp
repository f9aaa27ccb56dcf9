// Any bytes as an image file: probe and decode must return a result, never crash, and a
// decoded image must have the shape it claims. The first byte picks a downscale so the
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
  (void)engine::ImageDecoder::probe(bytes);
  const std::uint32_t maxSide = size > 0 && (data[0] & 1) ? 37 : 0;
  const engine::ImageResult<engine::Image> image = engine::ImageDecoder({.maxSide = maxSide}).decode(bytes);
  if (image.ok()) {
    const engine::Image& i = image.value();
    if (i.pixels().size() != std::size_t{i.width()} * i.height() * 4) std::abort();
    if (maxSide != 0 && (i.width() > maxSide || i.height() > maxSide)) std::abort();
  } else if (image.error().empty()) {
    std::abort();
  }
  return 0;
}
