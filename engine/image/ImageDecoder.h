// Turns photo and image files (JPEG, PNG, WebP, HEIC, AVIF) into upright RGBA pixels. Files
// are untrusted: the format is found from the content, the declared size is checked against
// engine::limits before anything is allocated, and every failure is a result, never a throw.
// A decoder holds only its options, so one may be shared by any number of worker threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/ImageInfo.h"
#include "engine/image/ImageResult.h"

namespace engine {

struct DecodeOptions {
  // When non-zero, the upright image is shrunk so its longer side is at most this many pixels
  // (never enlarged). JPEG decodes at the smallest 1/8-step scale that still covers it, so a
  // large photo costs a fraction of a full decode; the rest is an area-average downscale.
  std::uint32_t maxSide = 0;
  // When non-zero (and maxSide is zero), a JPEG decodes at the smallest 1/8-step scale whose
  // longer side is still at least this many pixels, and is not resampled further: the cheapest
  // decode that keeps a photo sharp at that display size (a 4000 x 3000 photo for 1920 decodes at
  // 1/2, 2000 x 1500, in about a quarter of the time and memory). Other formats decode whole and
  // are scaled down at once so the longer side is this many pixels.
  std::uint32_t atLeastSide = 0;
};

// One place among the whole decodes of large images that may run at once, process-wide
// (limits::kImageMaxLargeDecodes): such a decode holds the full pixel buffer until it is scaled
// down, so several photos decoding on the workers together would hold several. An image of more
// than limits::kImageLargeDecodePixels waits here for a place and keeps it for the slot's life;
// a smaller one takes none. decode() takes one for every image it decodes.
class LargeDecodeSlot {
 public:
  explicit LargeDecodeSlot(std::uint64_t pixels);
  ~LargeDecodeSlot();
  LargeDecodeSlot(const LargeDecodeSlot&) = delete;
  LargeDecodeSlot& operator=(const LargeDecodeSlot&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

class ImageDecoder {
 public:
  explicit ImageDecoder(DecodeOptions options = {}) : options_(options) {}

  // Decodes, applies the EXIF orientation (JPEG, PNG, WebP) and the downscale. For an
  // animated WebP the first frame.
  ImageResult<Image> decode(std::span<const std::uint8_t> bytes) const;
  // Reads the file whole (refusing files over limits::kImageMaxFileBytes) and decodes it.
  ImageResult<Image> decodeFile(const std::filesystem::path& path) const;

  // Format, stored size and orientation from the headers, without decoding pixels. A PNG's
  // eXIf chunk is seen here only when it comes before the image data.
  static ImageResult<ImageInfo> probe(std::span<const std::uint8_t> bytes);
  static ImageResult<ImageInfo> probeFile(const std::filesystem::path& path);

  // The format by its leading bytes; Unknown for anything else, whatever the file is called.
  static ImageFormat sniff(std::span<const std::uint8_t> bytes);

  // The whole file, or an error when it is missing, not a regular file or over the limit.
  static ImageResult<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);

 private:
  DecodeOptions options_;
};

}  // namespace engine
