// WebP through libwebp, with the demuxer reading the container: canvas size, EXIF chunk and,
// for animations, the first frame (composited onto a transparent canvas as the format says).
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <new>

#include "engine/core/Log.h"
#include "engine/image/DecodeLimits.h"
#include "engine/image/ExifOrientation.h"

namespace engine::image_detail {

namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using Demux = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

// The demuxer refers to the caller's bytes instead of copying them, so they must outlive the
// returned handle and any iterator taken from it.
Demux openDemux(Bytes bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  return Demux(WebPDemux(&data));  // null for anything incomplete or malformed
}

// A still image counts as one frame, so only two or more make it animated. Without an EXIF chunk
// the orientation keeps ImageInfo's default.
ImageInfo infoOf(const WebPDemuxer* demux) {
  ImageInfo info;
  info.format = ImageFormat::Webp;
  info.width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
  info.height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  info.animated = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT) > 1;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    info.orientation = readExifOrientation({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return info;
}

}  // namespace

// The canvas size is reported without checkDimensions, so a successful probe does not mean that
// decodeWebp will accept the image.
ImageResult<ImageInfo> probeWebp(Bytes bytes) {
  const Demux demux = openDemux(bytes);
  if (!demux) return ImageResult<ImageInfo>::failure("WebP: malformed or truncated container");
  return ImageResult<ImageInfo>::success(infoOf(demux.get()));
}

ImageResult<Decoded> decodeWebp(Bytes bytes) {
  using Result = ImageResult<Decoded>;
  const Demux demux = openDemux(bytes);
  if (!demux) return Result::failure("WebP: malformed or truncated container");
  const ImageInfo info = infoOf(demux.get());
  // Checked before the canvas is allocated, because the size comes straight from the file.
  if (std::string error = checkDimensions(info.width, info.height); !error.empty()) {
    return Result::failure(error);
  }

  WebPIterator frame;
  // Frame numbers start at 1; libwebp takes 0 to mean the last frame.
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return Result::failure("WebP: no image frame");
  // Declared after demux and therefore destroyed before it, so the iterator is released on each
  // return below while its demuxer still exists.
  struct FrameReleaser {
    WebPIterator* it;
    ~FrameReleaser() { WebPDemuxReleaseIterator(it); }
  } releaser{&frame};
  // The sums are widened to 64 bits so they cannot wrap. On a canvas 100 wide, offset 40 with
  // width 60 passes and width 61 fails. The pointer and size arithmetic below relies on this.
  if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
      std::uint64_t(frame.x_offset) + frame.width > info.width ||
      std::uint64_t(frame.y_offset) + frame.height > info.height) {
    return Result::failure("WebP: first frame lies outside the canvas");
  }

  Decoded decoded;
  try {
    // The frame may cover only part of the canvas, so the remaining pixels need defined values;
    // Image::uninitialised would not do here.
    decoded.image = Image(info.width, info.height);
  } catch (const std::bad_alloc&) {
    return Result::failure("out of memory for the decoded WebP");
  }
  decoded.orientation = info.orientation;
  Image& canvas = decoded.image;
  // Bytes from the frame's top-left pixel to the end of the canvas. For a 10 by 10 canvas with
  // stride 40 and a frame at (2, 3), that is 400 - (120 + 8) = 272.
  const std::size_t available =
      canvas.pixels().size() -
      (std::size_t{static_cast<std::uint32_t>(frame.y_offset)} * canvas.stride() +
       std::size_t{static_cast<std::uint32_t>(frame.x_offset)} * Image::kChannels);
  // libwebp checks that the frame's own size fits this buffer and stride.
  if (WebPDecodeRGBAInto(frame.fragment.bytes, frame.fragment.size,
                         canvas.at(static_cast<std::uint32_t>(frame.x_offset),
                                   static_cast<std::uint32_t>(frame.y_offset)),
                         available, static_cast<int>(canvas.stride())) == nullptr) {
    return Result::failure("WebP: cannot decode the image data");
  }
  return Result::success(std::move(decoded));
}

}  // namespace engine::image_detail
