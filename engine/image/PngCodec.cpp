// PNG reading through libpng. As with JPEG, libpng leaves a failed call by longjmp, so the
// read runs in one setjmp frame with trivially destructible locals and a caller-owned job.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/image/DecodeLimits.h"
#include "engine/image/ExifOrientation.h"

namespace engine::image_detail {

namespace {

struct PngJob {
  Bytes bytes;
  std::size_t offset = 0;
  bool headerOnly = false;
  ImageInfo info;
  Decoded decoded;
  char message[256] = {};
  char warning[256] = {};  // the last one, often the reason behind a terse error
  std::string error;
};

void onError(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text != nullptr ? text : "");
  png_longjmp(png, 1);
}

// libpng warns about harmless oddities in real photos (colour profiles, ancillary chunk CRCs
// whose chunks it drops); the pixels are still right, so a warning alone fails nothing.
void onWarning(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->warning, sizeof job->warning, "%s", text != nullptr ? text : "");
}

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job->bytes.size() - job->offset) png_error(png, "PNG data ended early");
  std::memcpy(out, job->bytes.data() + job->offset, count);
  job->offset += count;
}

int exifOrientation(png_structp png, png_infop info) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &size, &exif) == 0 || exif == nullptr) return 0;
  return readExifOrientation({exif, size});
}

bool run(PngJob& job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (png == nullptr) {
    job.error = "PNG: cannot create a reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    job.error = "PNG: cannot create a reader";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, limits::kImageMaxSide, limits::kImageMaxSide);
  png_set_read_fn(png, &job, readBytes);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  job.info.format = ImageFormat::Png;
  job.info.width = width;
  job.info.height = height;
  const int before = exifOrientation(png, info);
  job.info.orientation = before == 0 ? 1 : before;
  if (job.headerOnly) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  job.error = checkDimensions(width, height);
  if (!job.error.empty()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  // Everything to 8-bit RGBA: palette and low-depth grey expanded, transparency keys made
  // alpha, 16-bit scaled (not truncated), grey copied to RGB, opaque images given alpha 255.
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool hasKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasKey) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasKey)
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * Image::kChannels) {
    png_destroy_read_struct(&png, &info, nullptr);
    job.error = "PNG: unexpected pixel layout after conversion";
    return false;
  }

  try {
    job.decoded.image = Image::uninitialised(width, height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    job.error = "out of memory for the decoded PNG";
    return false;
  }
  // Interlaced files deliver each row once per pass; reading into the same rows builds up
  // the full image.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, job.decoded.image.row(y), nullptr);
  }
  png_read_end(png, info);  // eXIf may also follow the image data
  const int after = exifOrientation(png, info);
  job.decoded.orientation = after == 0 ? job.info.orientation : after;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string failureText(const PngJob& job) {
  if (!job.error.empty()) return job.error;
  std::string text = cat("PNG: ", job.message[0] != '\0' ? job.message : "unknown failure");
  if (job.warning[0] != '\0') text += cat(" (", job.warning, ")");
  return text;
}

}  // namespace

ImageResult<ImageInfo> probePng(Bytes bytes) {
  PngJob job;
  job.bytes = bytes;
  job.headerOnly = true;
  if (!run(job)) return ImageResult<ImageInfo>::failure(failureText(job));
  return ImageResult<ImageInfo>::success(job.info);
}

ImageResult<Decoded> decodePng(Bytes bytes) {
  PngJob job;
  job.bytes = bytes;
  if (!run(job)) return ImageResult<Decoded>::failure(failureText(job));
  return ImageResult<Decoded>::success(std::move(job.decoded));
}

}  // namespace engine::image_detail
