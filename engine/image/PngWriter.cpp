/*
 * Encodes an RGBA image into a byte vector through libpng, and puts finished bytes on disk through
 * a temporary file and a rename. encodePng owns the vector and the sink, while encodeInto drives
 * libpng, whose callbacks append to that vector or record an error and jump back. writePng passes
 * the encoded bytes to writeImageFile, which never looks at their format.
 */
#include "engine/image/PngWriter.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

// One object serves as both libpng's error pointer and its write pointer. It lives in encodePng,
// outside the frame that longjmp returns to, so the message is still readable after a failure.
struct PngSink {
  std::vector<std::uint8_t>* out;
  char message[256];
  bool outOfMemory;
};

void onError(png_structp png, png_const_charp text) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", text != nullptr ? text : "");
  // libpng requires an error handler not to return; this lands in the setjmp branch of encodeInto.
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // A throw must not cross libpng's C frames, and libpng's error path must not leave from
  // inside a handler: note the failure, then report it once the handler is done.
  try {
    sink->out->insert(sink->out->end(), data, data + count);
  } catch (...) {
    sink->outOfMemory = true;
  }
  if (sink->outOfMemory) png_error(png, "out of memory");
}

void flushBytes(png_structp) {}

// One setjmp frame with trivially destructible locals only (see the decoders).
bool encodeInto(const Image& image, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Later libpng failures arrive here with a non-zero value. Both pointers were assigned before
  // setjmp, so they still hold their values after the jump and can be destroyed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, writeBytes, flushBytes);
  png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height(); ++y) png_write_row(png, image.row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

ImageResult<std::vector<std::uint8_t>> encodePng(const Image& image) {
  using Result = ImageResult<std::vector<std::uint8_t>>;
  if (image.empty()) return Result::failure("PNG: cannot encode an empty image");
  try {
    std::vector<std::uint8_t> out;
    // Only a starting guess, a quarter of the raw bytes plus 1024: an image of 1000 by 1000 pixels
    // reserves 1,001,024 bytes, and the vector grows if the output is larger.
    out.reserve(image.pixels().size() / 4 + 1024);
    PngSink sink{&out, {}, false};
    if (!encodeInto(image, sink)) {
      return Result::failure(
          cat("PNG: ", sink.message[0] != '\0' ? sink.message : "cannot encode"));
    }
    return Result::success(std::move(out));
  } catch (const std::exception& e) {
    return Result::failure(cat("PNG: ", e.what()));
  }
}

ImageResult<void> writePng(const std::filesystem::path& path, const Image& image) {
  ImageResult<std::vector<std::uint8_t>> bytes = encodePng(image);
  if (!bytes) return ImageResult<void>::failure(bytes.error());
  return writeImageFile(path, bytes.value());
}

ImageResult<void> writeImageFile(const std::filesystem::path& path,
                                 const std::vector<std::uint8_t>& data) {
  using Result = ImageResult<void>;
  try {
    // Same folder, so the rename stays on one file system and is atomic; a random suffix and
    // exclusive creation keep concurrent writers of the same path apart.
    std::random_device random;
    const std::filesystem::path temporary =
        path.parent_path() /
        cat(".", path.filename().string(), ".", std::hex, random(), random(), ".tmp");
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr) {
      return Result::failure(
          cat(path.string(), ": cannot create ", temporary.string(), ": ", std::strerror(errno)));
    }
    // In the lines below, written stands last in each condition, so flush, sync and close all run
    // even after an earlier failure and the handle is not leaked.
    bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    written = std::fflush(file) == 0 && written;
    // The data has to reach the disk before the rename, otherwise a crash could leave path naming
    // an incomplete file.
    written = ::fsync(::fileno(file)) == 0 && written;
    const int writeErrno = errno;
    written = std::fclose(file) == 0 && written;
    std::error_code ec;
    if (!written) {
      std::filesystem::remove(temporary, ec);
      return Result::failure(cat(path.string(), ": write failed: ", std::strerror(writeErrno)));
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
      std::error_code ignored;
      // A second error code keeps the reason for the failed rename in ec for the message below.
      std::filesystem::remove(temporary, ignored);
      return Result::failure(cat(path.string(), ": cannot rename into place: ", ec.message()));
    }
    return Result::success();
  } catch (const std::exception& e) {
    return Result::failure(cat(path.string(), ": ", e.what()));
  }
}

}  // namespace engine
