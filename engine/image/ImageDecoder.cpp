/*
 * Takes encoded bytes to an upright, scaled image. The leading bytes choose the codec, a header
 * probe gives the pixel count that decides whether the decode must wait for a shared slot, and the
 * decoded pixels are then shrunk and turned. The file variants read the whole file first and put
 * its path into the error text. The semaphore is the one piece of state shared between calls, so
 * decodes on different threads meet only there.
 */
#include "engine/image/ImageDecoder.h"

#include <cstring>
#include <fstream>
#include <semaphore>
#include <string_view>
#include <system_error>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/image/DecodeLimits.h"
#include "engine/image/ImageTransform.h"

namespace engine {

namespace {

using image_detail::Bytes;

bool startsWith(Bytes bytes, std::size_t offset, std::string_view text) {
  // The length test comes first, so memcmp never reads past the end of a short input.
  return bytes.size() >= offset + text.size() &&
         std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

// ISO base media files open with an "ftyp" box: major brand, minor version, then compatible
// brands. AVIF is told from HEIC by its brands; a file that carries both is treated as AVIF.
ImageFormat sniffHeifFamily(Bytes bytes) {
  if (!startsWith(bytes, 4, "ftyp") || bytes.size() < 16) return ImageFormat::Unknown;
  const std::uint32_t boxSize = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                std::uint32_t{bytes[2]} << 8 | bytes[3];
  // The scan stops at the end of the box, the end of the data or 4096 bytes, whichever comes
  // first, so a huge declared size costs little. A 24-byte box has brands at offsets 8, 16 and 20.
  const std::size_t end = std::min<std::size_t>(std::min<std::size_t>(boxSize, bytes.size()), 4096);
  bool heic = false;
  bool avif = false;
  for (std::size_t at = 8; at + 4 <= end; at += 4) {
    if (at == 12) continue;  // minor version, not a brand
    const std::string_view brand(reinterpret_cast<const char*>(bytes.data() + at), 4);
    if (brand == "avif" || brand == "avis") avif = true;
    // mif1 and msf1 are general HEIF brands that AVIF files may list too, so the choice waits
    // until the loop has seen the whole list.
    if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
        brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1") {
      heic = true;
    }
  }
  if (avif) return ImageFormat::Avif;
  return heic ? ImageFormat::Heic : ImageFormat::Unknown;
}

// Only the JPEG decoder is given maxSide, as it can decode at a reduced scale; the other formats
// come back at full size and are shrunk by decode().
ImageResult<image_detail::Decoded> decodeAny(Bytes bytes, std::uint32_t maxSide) {
  using Result = ImageResult<image_detail::Decoded>;
  switch (ImageDecoder::sniff(bytes)) {
    case ImageFormat::Jpeg:
      return image_detail::decodeJpeg(bytes, maxSide);
    case ImageFormat::Png:
      return image_detail::decodePng(bytes);
    case ImageFormat::Webp:
      return image_detail::decodeWebp(bytes);
    case ImageFormat::Heic:
    case ImageFormat::Avif:
      return image_detail::decodeHeif(bytes);
    case ImageFormat::Unknown:
      break;
  }
  return Result::failure("not a JPEG, PNG, WebP, HEIC or AVIF image");
}

// Shared by the whole process; its count is the number of large decodes that may run together.
std::counting_semaphore<> gLargeDecodes(limits::kImageMaxLargeDecodes);

}  // namespace

// acquire() blocks with no timeout, so a thread that already holds a slot should not ask for
// another: with every place taken it could end up waiting for itself. held_ records the choice, so
// the destructor gives back exactly what was taken.
LargeDecodeSlot::LargeDecodeSlot(std::uint64_t pixels)
    : held_(pixels > limits::kImageLargeDecodePixels) {
  if (held_) gLargeDecodes.acquire();
}

LargeDecodeSlot::~LargeDecodeSlot() {
  if (held_) gLargeDecodes.release();
}

ImageFormat ImageDecoder::sniff(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return ImageFormat::Jpeg;
  }
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped.
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return ImageFormat::Webp;
  return sniffHeifFamily(bytes);
}

ImageResult<Image> ImageDecoder::decode(std::span<const std::uint8_t> bytes) const {
  if (bytes.size() > limits::kImageMaxFileBytes) {
    return ImageResult<Image>::failure(cat(
        "image data is ", bytes.size(), " bytes, over the limit of ", limits::kImageMaxFileBytes));
  }
  try {
    // maxSide wins when both options are set; zero for both asks for full size.
    const std::uint32_t codecSide = options_.maxSide ? options_.maxSide : options_.atLeastSide;
    // The declared size decides, from a header read that costs nothing next to the decode.
    auto info = probe(bytes);
    // The product is widened to 64 bits before multiplying. A failed probe counts as 0 pixels and
    // takes no place. The slot lives to the end of the try block, so it also covers the downscale
    // and the turn, and an exception releases it too.
    LargeDecodeSlot slot(info ? static_cast<std::uint64_t>(info.value().width) * info.value().height
                              : 0);
    ImageResult<image_detail::Decoded> decoded = decodeAny(bytes, codecSide);
    if (!decoded) return ImageResult<Image>::failure(decoded.error());
    const int orientation = decoded.value().orientation;
    Image image = std::move(decoded.value().image);
    // Downscale first: the turn then moves a quarter of the pixels or fewer. A JPEG already
    // decoded at the scale atLeastSide asks for; every other format decodes whole and is brought
    // to that size here, before the full buffer is let go.
    std::uint32_t fit = options_.maxSide;
    // With only atLeastSide = 1920, a 4000 x 3000 PNG gets fit = 1920 and ends at 1920 x 1440,
    // while a JPEG keeps fit = 0, which makes downscaleToFit hand it back untouched.
    if (!fit && options_.atLeastSide && sniff(bytes) != ImageFormat::Jpeg)
      fit = options_.atLeastSide;
    image = downscaleToFit(std::move(image), fit);
    // Turning swaps the sides but keeps the longer one's length, so the limit applied before the
    // turn still holds after it.
    image = applyOrientation(std::move(image), orientation);
    return ImageResult<Image>::success(std::move(image));
  } catch (const std::exception& e) {
    return ImageResult<Image>::failure(cat("image decode failed: ", e.what()));
  }
}

ImageResult<Image> ImageDecoder::decodeFile(const std::filesystem::path& path) const {
  ImageResult<std::vector<std::uint8_t>> bytes = readFile(path);
  if (!bytes) return ImageResult<Image>::failure(bytes.error());
  ImageResult<Image> image = decode(bytes.value());
  // Errors from decode() don't know the path, so it is added here; those from readFile() already
  // carry it and pass through unchanged above.
  if (!image) return ImageResult<Image>::failure(cat(path.string(), ": ", image.error()));
  return image;
}

ImageResult<ImageInfo> ImageDecoder::probe(std::span<const std::uint8_t> bytes) {
  try {
    const ImageFormat format = sniff(bytes);
    switch (format) {
      case ImageFormat::Jpeg:
        return image_detail::probeJpeg(bytes);
      case ImageFormat::Png:
        return image_detail::probePng(bytes);
      case ImageFormat::Webp:
        return image_detail::probeWebp(bytes);
      case ImageFormat::Heic:
      case ImageFormat::Avif:
        return image_detail::probeHeif(bytes, format);
      case ImageFormat::Unknown:
        break;
    }
    return ImageResult<ImageInfo>::failure("not a JPEG, PNG, WebP, HEIC or AVIF image");
  } catch (const std::exception& e) {
    return ImageResult<ImageInfo>::failure(cat("image probe failed: ", e.what()));
  }
}

ImageResult<ImageInfo> ImageDecoder::probeFile(const std::filesystem::path& path) {
  ImageResult<std::vector<std::uint8_t>> bytes = readFile(path);
  if (!bytes) return ImageResult<ImageInfo>::failure(bytes.error());
  ImageResult<ImageInfo> info = probe(bytes.value());
  if (!info) return ImageResult<ImageInfo>::failure(cat(path.string(), ": ", info.error()));
  return info;
}

ImageResult<std::vector<std::uint8_t>> ImageDecoder::readFile(const std::filesystem::path& path) {
  using Result = ImageResult<std::vector<std::uint8_t>>;
  std::error_code ec;
  // With the error code overload, a missing path or a failed query gives false instead of
  // throwing, and directories and devices are refused here as well.
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Result::failure(cat(path.string(), ": not a readable file"));
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Result::failure(cat(path.string(), ": ", ec.message()));
  if (size > limits::kImageMaxFileBytes) {
    return Result::failure(cat(path.string(), ": ", size, " bytes, over the image file limit of ",
                               limits::kImageMaxFileBytes));
  }
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result::failure(cat(path.string(), ": cannot open"));
    // Only the size checked above is ever read; a file that shrank meanwhile is an error.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount() is what was really read; cutting the vector to it lets the next line detect a short
    // read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() != size) return Result::failure(cat(path.string(), ": changed while reading"));
    return Result::success(std::move(bytes));
  } catch (const std::exception& e) {
    return Result::failure(cat(path.string(), ": ", e.what()));
  }
}

}  // namespace engine
