// JPEG through the libjpeg API of libjpeg-turbo. libjpeg reports fatal errors by calling back
// and never returning, so the decode runs inside one setjmp frame that owns only trivially
// destructible locals; everything with a destructor lives in the caller's JpegJob.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/image/DecodeLimits.h"
#include "engine/image/ExifOrientation.h"

namespace engine::image_detail {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer converts back to ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
};

struct ProgressMonitor {
  jpeg_progress_mgr pub;  // first, as above
  ErrorManager* errors;
};

[[noreturn]] void fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  std::longjmp(err->jump, 1);
}

// A warning means the data is damaged (truncated, garbage between markers); accepting it
// would show a half-grey photo, so it is an error here.
void onMessage(j_common_ptr cinfo, int level) {
  if (level < 0) fail(cinfo);
}

// Each scan of a progressive JPEG re-reads the whole coefficient buffer; a crafted file with
// thousands of tiny scans takes minutes. The monitor runs between input steps.
void onProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > limits::kJpegMaxScans) {
    auto* monitor = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
    std::snprintf(monitor->errors->message, sizeof monitor->errors->message,
                  "progressive JPEG has more than %d scans", limits::kJpegMaxScans);
    std::longjmp(monitor->errors->jump, 1);
  }
}

struct JpegJob {
  Bytes bytes;
  std::uint32_t maxSide = 0;
  bool headerOnly = false;
  ImageInfo info;
  Decoded decoded;
  std::vector<std::uint8_t> cmykRow;
  std::string error;  // set by run() on failures it detects itself
};

int exifOrientation(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6) continue;
    if (std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;  // XMP shares APP1
    return readExifOrientation({m->data, m->data_length});
  }
  return 1;
}

// The smallest scaled IDCT (M/8) whose output still covers maxSide, so the final area
// downscale has full detail to work from.
unsigned scaleNumerator(std::uint32_t longer, std::uint32_t maxSide) {
  if (maxSide == 0 || longer <= maxSide) return 8;
  for (unsigned m = 1; m < 8; ++m) {
    if ((std::uint64_t{longer} * m + 7) / 8 >= maxSide) return m;
  }
  return 8;
}

void cmykToRgba(const std::uint8_t* cmyk, std::uint8_t* rgba, std::uint32_t width, bool inverted) {
  for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    // Adobe writes CMYK inverted (255 = no ink); others store ink amounts.
    const unsigned c = inverted ? cmyk[0] : 255u - cmyk[0];
    const unsigned m = inverted ? cmyk[1] : 255u - cmyk[1];
    const unsigned y = inverted ? cmyk[2] : 255u - cmyk[2];
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    rgba[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    rgba[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    rgba[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    rgba[3] = 255;
  }
}

// Returns false with errors.message (libjpeg's failures) or job.error (ours) set.
bool run(JpegJob& job, ErrorManager& errors) {
  jpeg_decompress_struct cinfo;
  ProgressMonitor progress{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = fail;
  errors.pub.emit_message = onMessage;
  errors.message[0] = '\0';
  progress.pub.progress_monitor = onProgress;
  progress.errors = &errors;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(limits::kJpegMaxMemoryBytes);
  cinfo.progress = &progress.pub;
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1,
                    static_cast<unsigned>(std::min<std::size_t>(limits::kExifMaxBytes, 0xFFFF)));
  jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&cinfo, TRUE);

  job.info.format = ImageFormat::Jpeg;
  job.info.width = cinfo.image_width;
  job.info.height = cinfo.image_height;
  job.info.orientation = exifOrientation(&cinfo);
  if (job.headerOnly) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  job.error = checkDimensions(cinfo.image_width, cinfo.image_height);
  if (!job.error.empty()) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  cinfo.scale_num = scaleNumerator(std::max(cinfo.image_width, cinfo.image_height), job.maxSide);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);  // progressive files read all their scans here

  try {
    job.decoded.image = Image::uninitialised(cinfo.output_width, cinfo.output_height);
    if (cmyk) job.cmykRow.resize(std::size_t{cinfo.output_width} * 4);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&cinfo);
    job.error = "out of memory for the decoded JPEG";
    return false;
  }
  Image& image = job.decoded.image;
  while (cinfo.output_scanline < cinfo.output_height) {
    const std::uint32_t y = cinfo.output_scanline;
    JSAMPROW row = cmyk ? job.cmykRow.data() : image.row(y);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      jpeg_destroy_decompress(&cinfo);
      job.error = "JPEG data ended early";
      return false;
    }
    if (cmyk) cmykToRgba(job.cmykRow.data(), image.row(y), image.width(), cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  job.decoded.orientation = job.info.orientation;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::string failureText(const JpegJob& job, const ErrorManager& errors) {
  if (!job.error.empty()) return job.error;
  return cat("JPEG: ", errors.message[0] != '\0' ? errors.message : "unknown failure");
}

}  // namespace

ImageResult<ImageInfo> probeJpeg(Bytes bytes) {
  JpegJob job;
  job.bytes = bytes;
  job.headerOnly = true;
  ErrorManager errors;
  if (!run(job, errors)) return ImageResult<ImageInfo>::failure(failureText(job, errors));
  return ImageResult<ImageInfo>::success(job.info);
}

ImageResult<Decoded> decodeJpeg(Bytes bytes, std::uint32_t maxSide) {
  JpegJob job;
  job.bytes = bytes;
  job.maxSide = maxSide;
  ErrorManager errors;
  if (!run(job, errors)) return ImageResult<Decoded>::failure(failureText(job, errors));
  return ImageResult<Decoded>::success(std::move(job.decoded));
}

}  // namespace engine::image_detail
