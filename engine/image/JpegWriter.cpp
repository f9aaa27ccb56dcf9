// libjpeg reports a fatal error by calling back and never returning: the encode runs inside one
// setjmp frame with trivially destructible locals only, as the decoder does.
#include "engine/image/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "engine/core/Log.h"
#include "engine/image/PngWriter.h"

namespace engine {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void quiet(j_common_ptr, int) {}

// The bytes land in a buffer libjpeg allocates with malloc; the caller frees it.
bool encodeInto(const Image& image, int quality, ErrorManager& errors, unsigned char** out,
                unsigned long* size) {
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = fail;
  errors.pub.emit_message = quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = image.width();
  cinfo.image_height = image.height();
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.row(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

ImageResult<std::vector<std::uint8_t>> encodeJpeg(const Image& image, int quality) {
  using Result = ImageResult<std::vector<std::uint8_t>>;
  if (image.empty()) return Result::failure("JPEG: cannot encode an empty image");
  ErrorManager errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = encodeInto(image,
                             quality < 1     ? 1
                             : quality > 100 ? 100
                                             : quality,
                             errors, &buffer, &size);
  std::vector<std::uint8_t> bytes;
  if (ok) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok)
    return Result::failure(cat("JPEG: ", errors.message[0] ? errors.message : "cannot encode"));
  return Result::success(std::move(bytes));
}

ImageResult<void> writeJpeg(const std::filesystem::path& path, const Image& image, int quality) {
  ImageResult<std::vector<std::uint8_t>> bytes = encodeJpeg(image, quality);
  if (!bytes) return ImageResult<void>::failure(bytes.error());
  return writeImageFile(path, bytes.value());
}

}  // namespace engine
