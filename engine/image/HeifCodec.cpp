// HEIC and AVIF through libheif, which also applies the container's rotation, mirroring and
// cropping. The EXIF orientation inside such files describes the same turn, so it is never
// applied again: decoded pixels are already upright.
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/image/DecodeLimits.h"

namespace engine::image_detail {

namespace {

// heif_init is reference counted and internally locked; taken once for the process and never
// released, so no decode races a deinit.
void ensureHeifInitialised() {
  // A function-local static is initialised once even when several threads arrive together, so
  // concurrent first decodes are fine.
  static const bool initialised = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)initialised;
}

struct ContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// A non-empty error means the open failed and handle is null. Members are destroyed in reverse
// order, so the handle is released before the context it came from.
struct Opened {
  std::unique_ptr<heif_context, ContextDeleter> context;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle;
  std::string error;
};

// bytes must outlive the returned context: it reads them in place.
Opened open(Bytes bytes) {
  ensureHeifInitialised();
  Opened o;
  o.context.reset(heif_context_alloc());
  if (!o.context) {
    o.error = "HEIF: cannot create a reader";
    return o;
  }
  // Set before the read below so that the limit is in force while the file is parsed.
  heif_context_set_maximum_image_size_limit(o.context.get(),
                                            static_cast<int>(limits::kImageMaxSide));
  heif_error err = heif_context_read_from_memory_without_copy(o.context.get(), bytes.data(),
                                                              bytes.size(), nullptr);
  if (err.code != heif_error_Ok) {
    o.error = cat("HEIF: ", err.message);
    return o;
  }
  heif_image_handle* handle = nullptr;
  err = heif_context_get_primary_image_handle(o.context.get(), &handle);
  if (err.code != heif_error_Ok || handle == nullptr) {
    o.error = cat("HEIF: ", err.message);
    return o;
  }
  // From here the handle is released with the result.
  o.handle.reset(handle);
  return o;
}

// Turns a negative size into 0 instead of letting it wrap to a huge unsigned value;
// checkDimensions then refuses it as having no pixels.
std::uint32_t side(int value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

}  // namespace

// Reports the declared size without decoding or applying the size limits of checkDimensions. The
// format is the caller's word, copied into the result.
ImageResult<ImageInfo> probeHeif(Bytes bytes, ImageFormat format) {
  const Opened o = open(bytes);
  if (!o.error.empty()) return ImageResult<ImageInfo>::failure(o.error);
  ImageInfo info;
  info.format = format;
  info.width = side(heif_image_handle_get_width(o.handle.get()));
  info.height = side(heif_image_handle_get_height(o.handle.get()));
  return ImageResult<ImageInfo>::success(info);
}

// Opens the file, checks its declared size, decodes to interleaved RGBA and copies that into an
// Image. Each failure handled here comes back as a result with a reason, and the owning pointers
// release the libheif objects on every return.
ImageResult<Decoded> decodeHeif(Bytes bytes) {
  using Result = ImageResult<Decoded>;
  const Opened o = open(bytes);
  if (!o.error.empty()) return Result::failure(o.error);
  const std::uint32_t width = side(heif_image_handle_get_width(o.handle.get()));
  const std::uint32_t height = side(heif_image_handle_get_height(o.handle.get()));
  // Comes before heif_decode_image, so an oversized picture is refused before its pixels are
  // allocated.
  if (std::string error = checkDimensions(width, height); !error.empty()) {
    return Result::failure(error);
  }

  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) return Result::failure("HEIF: cannot create decoding options");
  options->convert_hdr_to_8bit = 1;  // 10-bit photos come back as 8 bits per channel
  heif_image* raw = nullptr;
  const heif_error err = heif_decode_image(o.handle.get(), &raw, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGBA, options.get());
  // Takes ownership before the error is looked at, so an image handed back along with an error is
  // freed too.
  std::unique_ptr<heif_image, ImageDeleter> decodedImage(raw);
  if (err.code != heif_error_Ok || !decodedImage)
    return Result::failure(cat("HEIF: ", err.message));

  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(decodedImage.get(), heif_channel_interleaved, &stride);
  const std::uint32_t outWidth =
      side(heif_image_get_width(decodedImage.get(), heif_channel_interleaved));
  const std::uint32_t outHeight =
      side(heif_image_get_height(decodedImage.get(), heif_channel_interleaved));
  // The copy below trusts these values. A width of 100 needs a stride of at least 400 bytes; a
  // shorter one, or fewer rows than declared, would make memcpy read past the plane.
  if (plane == nullptr || outWidth != width || outHeight != height ||
      static_cast<std::size_t>(stride) < std::size_t{width} * Image::kChannels) {
    return Result::failure("HEIF: decoded image does not match its declared size");
  }

  Decoded decoded;
  try {
    // The pixels can start uninitialised because the loop below writes each row.
    decoded.image = Image::uninitialised(width, height);
  } catch (const std::bad_alloc&) {
    return Result::failure("out of memory for the decoded HEIF");
  }
  const bool alpha = heif_image_handle_has_alpha_channel(o.handle.get()) != 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = decoded.image.row(y);
    // Copies row by row because the two strides may differ: the decoder can pad a 400-byte row to
    // 416, for example, and one block copy would then skew the picture.
    std::memcpy(row, plane + std::size_t{y} * static_cast<std::size_t>(stride),
                decoded.image.stride());
    // Without an alpha channel in the file, the fourth byte is set to opaque here and does not
    // depend on what the decoder put there.
    if (!alpha) {
      for (std::uint32_t x = 0; x < width; ++x) row[std::size_t{x} * 4 + 3] = 255;
    }
  }
  // Orientation keeps its default of 1, so the caller has no further turn to apply.
  return Result::success(std::move(decoded));
}

}  // namespace engine::image_detail
