/*
 * Paints small RGBA images in memory and turns them into complete JPEG, PNG, WebP, HEIC and AVIF
 * files, held as byte vectors. The encode functions drive the codec libraries, while
 * pngHeaderOnly, exifTiff and withJpegApp1 lay out bytes by hand to control exact fields. A block
 * from exifTiff can be passed to withJpegApp1, encodePngFixture or encodeWebp; encodeHeif calls
 * exifTiff itself. The libraries write either into a buffer they allocate, which is copied and
 * then released, or through a callback that appends to a Bytes object. cornerColour goes the other
 * way and reads back the marks markedImage paints.
 */
#include "ImageFixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

// x265, used only to make HEIC fixtures, keeps process-lifetime allocations that the leak
// checker would report at exit; the decoder under test uses libde265 and is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

namespace engine::test {

Image filled(std::uint32_t width, std::uint32_t height, const std::uint8_t rgba[4]) {
  Image image(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) std::memcpy(image.at(x, y), rgba, 4);
  }
  return image;
}

Image markedImage() {
  Image image = filled(48, 32, kGrey);
  // The blocks start and end on multiples of 16, so no 16 x 16 JPEG unit with halved chroma holds
  // two colours.
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      std::memcpy(image.at(x, y), kRed, 4);
      std::memcpy(image.at(32 + x, y), kGreen, 4);
    }
  }
  return image;
}

// Samples an 8 x 8 area set 4 pixels in from both edges, the middle of a 16 x 16 mark, so blur at
// the mark's border does not count. At width 48 the right-hand area spans x = 36 to 43, inside the
// mark at 32 to 47. Both sides must be at least 12 pixels, or the unsigned subtraction wraps.
char cornerColour(const Image& image, Corner corner) {
  const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
  const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
  const std::uint32_t x0 = right ? image.width() - 12 : 4;
  const std::uint32_t y0 = bottom ? image.height() - 12 : 4;
  long sum[3] = {0, 0, 0};
  for (std::uint32_t y = y0; y < y0 + 8; ++y) {
    for (std::uint32_t x = x0; x < x0 + 8; ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += image.at(x, y)[c];
    }
  }
  // The mean of 64 pixels must lie less than 40 from the target in each channel: 216 and up passes
  // for 255, 88 does not pass for 128. Alpha is ignored.
  const long r = sum[0] / 64, g = sum[1] / 64, b = sum[2] / 64;
  const auto near = [](long v, long want) { return v > want - 40 && v < want + 40; };
  if (near(r, 255) && near(g, 0) && near(b, 0)) return 'R';
  if (near(r, 0) && near(g, 255) && near(b, 0)) return 'G';
  if (near(r, 128) && near(g, 128) && near(b, 128)) return '-';
  return '?';
}

// Every number after the byte-order mark goes through u16 or u32, so one layout serves both
// orders. The result has 44 bytes: 38 up to the end of the IFD, then 6 of text.
Bytes exifTiff(int orientation, bool bigEndian) {
  Bytes out;
  const auto u16 = [&](std::uint16_t v) {
    if (bigEndian) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    } else {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  // The halves are ordered here and their bytes in u16, so 8 becomes 00 00 00 08 in big-endian and
  // 08 00 00 00 in little-endian order.
  const auto u32 = [&](std::uint32_t v) {
    if (bigEndian) {
      u16(static_cast<std::uint16_t>(v >> 16));
      u16(static_cast<std::uint16_t>(v));
    } else {
      u16(static_cast<std::uint16_t>(v));
      u16(static_cast<std::uint16_t>(v >> 16));
    }
  };
  out.push_back(bigEndian ? 'M' : 'I');
  out.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);  // IFD0 right after the header
  u16(2);  // entries
  // Make, ASCII, 6 bytes stored after the IFD (offset 8 + 2 + 24 + 4 = 38).
  u16(0x010F);
  u16(2);
  u32(6);
  u32(38);
  // Orientation, SHORT, count 1, value left-aligned in the 4-byte field.
  u16(0x0112);
  u16(3);
  u32(1);
  // Written as a u16 and two bytes of padding, because a big-endian u32 would put the value in the
  // last two bytes of the field.
  u16(static_cast<std::uint16_t>(orientation));
  u16(0);
  u32(0);  // no IFD1
  // The explicit length 6 takes in the literal's terminating zero, so the stored text matches the
  // count in its entry.
  for (char c : std::string("Orvel", 6)) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

Bytes withJpegApp1(const Bytes& jpeg, const Bytes& tiff) {
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  // A JPEG segment length counts its own two bytes but not the marker. A 44-byte TIFF block gives
  // 6 + 44 + 2 = 52, stored as 00 34. The field has 16 bits, so the TIFF block can be at most
  // 65527 bytes.
  const std::size_t length = payload.size() + 2;
  // The first two bytes are the SOI marker, which must stay in front; the input therefore needs at
  // least two bytes.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length)});
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Feeds the image to libjpeg one row at a time, converting rows only for grey and CMYK. When both
// are set, grey wins. The standard error manager ends the process on a fatal error, so such a
// failure does not reach the caller as an exception.
Bytes encodeJpeg(const Image& image, const JpegOptions& options) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer with malloc; the caller owns it, hence the std::free
  // at the end.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = image.width();
  c.image_height = image.height();
  c.input_components = options.grey ? 1 : 4;
  c.in_color_space = options.grey ? JCS_GRAYSCALE : options.invertedCmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // Must follow the input colour space, from which it picks the file's colour space and sampling,
  // and precede the scan setup, because it resets the scan script.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  std::vector<jpeg_scan_info> scans;
  // The first scan carries the DC coefficient of all three components, as its zeroed Ss and Se
  // say. Progressive JPEG allows only one component in an AC scan, hence 63 scans for each
  // component and 190 in total. The script names components 0 to 2, so it needs a three-component
  // image and cannot be combined with grey or CMYK.
  if (options.oneScanPerCoefficient) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = 3;
    for (int i = 0; i < 3; ++i) dc.component_index[i] = i;
    scans.push_back(dc);
    for (int comp = 0; comp < 3; ++comp) {
      for (int k = 1; k < 64; ++k) {
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = comp;
        ac.Ss = k;
        ac.Se = k;
        scans.push_back(ac);
      }
    }
    // Taken once the vector is full, since push_back may move its storage. libjpeg keeps only the
    // pointer, so the vector has to outlive the compression.
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  } else if (options.progressive) {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> grey(image.width());
  std::vector<std::uint8_t> cmyk(image.stride());
  // jpeg_write_scanlines advances next_scanline, which is what moves this loop forward.
  while (c.next_scanline < c.image_height) {
    const std::uint8_t* src = image.row(c.next_scanline);
    JSAMPROW row = const_cast<JSAMPROW>(src);
    if (options.grey) {
      for (std::uint32_t x = 0; x < image.width(); ++x) grey[x] = src[x * 4];
      row = grey.data();
    } else if (options.invertedCmyk) {
      // Black generation: K = 1 - max(R, G, B); inverted, so stored K = max and C' = R / max.
      for (std::uint32_t x = 0; x < image.width(); ++x) {
        // For (128, 64, 0), k is 128 and the stored values are 255, 127, 0 and 128. Multiplying
        // back gives 127 * 128 / 255 = 63 for green, so rounding may cost a step. Black has k = 0
        // and skips the division.
        const std::uint8_t* p = src + x * 4;
        const int k = std::max({p[0], p[1], p[2]});
        for (int ch = 0; ch < 3; ++ch) {
          cmyk[x * 4 + ch] = static_cast<std::uint8_t>(k == 0 ? 0 : p[ch] * 255 / k);
        }
        cmyk[x * 4 + 3] = static_cast<std::uint8_t>(k);
      }
      row = cmyk.data();
    }
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Pointer and size are final only after jpeg_finish_compress has flushed the remaining output.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {

// libpng calls this for each piece of output; the I/O pointer is the Bytes object handed to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Given explicitly because libpng replaces a null flush function by its own, which would treat the
// I/O pointer as a FILE.
void noFlush(png_structp) {}

// The pointers refer to the heap storage of the inner vectors. Moving the struct keeps them valid;
// copying it would leave them aimed at the source's rows.
struct PngRows {
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<png_byte*> pointers;
};

// Keeps the top bits: 128 becomes 8 at depth 4 and 1 at depth 1. The sample still takes a whole
// byte here, and png_set_packing joins the samples when the rows are written.
std::uint8_t toDepth(std::uint8_t v, int depth) {
  return depth >= 8 ? v : static_cast<std::uint8_t>(v >> (8 - depth));
}

// Lays out each row as libpng expects for the colour type. For palette images it also fills the
// two output vectors in step, in order of first appearance, so entry i of one belongs to entry i
// of the other.
PngRows convertRows(const Image& image, const PngOptions& o, std::vector<png_color>& palette,
                    std::vector<png_byte>& paletteAlpha) {
  PngRows r;
  const auto put = [&](std::vector<std::uint8_t>& row, std::uint8_t v) {
    if (o.bitDepth == 16) {
      row.push_back(v);  // v * 257: both bytes equal
      row.push_back(v);
    } else {
      row.push_back(toDepth(v, o.bitDepth));
    }
  };
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      const std::uint8_t* p = image.at(x, y);
      switch (o.colorType) {
        case PNG_COLOR_TYPE_GRAY:
          put(row, p[0]);
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          put(row, p[0]);
          put(row, p[3]);
          break;
        case PNG_COLOR_TYPE_RGB:
          for (int c = 0; c < 3; ++c) put(row, p[c]);
          break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
          for (int c = 0; c < 4; ++c) put(row, p[c]);
          break;
        case PNG_COLOR_TYPE_PALETTE: {
          // Alpha is part of the match, so one colour at two opacities takes two entries.
          std::size_t index = 0;
          while (index < palette.size() &&
                 !(palette[index].red == p[0] && palette[index].green == p[1] &&
                   palette[index].blue == p[2] && paletteAlpha[index] == p[3])) {
            ++index;
          }
          if (index == palette.size()) {
            palette.push_back({p[0], p[1], p[2]});
            paletteAlpha.push_back(p[3]);
          }
          // Stored as is, not through put: scaling would turn index 3 at depth 2 into 0.
          row.push_back(static_cast<std::uint8_t>(index));
          break;
        }
        default:
          throw std::runtime_error("unsupported PNG fixture colour type");
      }
    }
    r.rows.push_back(std::move(row));
  }
  for (auto& row : r.rows) r.pointers.push_back(row.data());
  return r;
}

}  // namespace

Bytes encodePngFixture(const Image& image, const PngOptions& o) {
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  // Done before any chunk is written, because the palette goes out ahead of the pixels and is
  // known only after all of them have been seen.
  PngRows rows = convertRows(image, o, palette, paletteAlpha);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back here, where the handles are freed and the error
  // becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG fixture encoding failed");
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, image.width(), image.height(), o.bitDepth, o.colorType,
               o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 key{};
  if (o.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Without this flag the palette's alpha values are dropped and each entry decodes as opaque.
    if (o.transparencyKey) {
      png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    }
  } else if (o.transparencyKey) {
    // The key goes through the same scaling as the samples, or no pixel would match it. At depth
    // 16 a value of 128 becomes 128 * 257 = 32896, the two equal bytes that convertRows writes.
    // Grey and RGB fields are both filled; libpng uses those that suit the colour type.
    const std::uint8_t* p = image.at(0, 0);
    const auto scale = [&](std::uint8_t v) {
      return static_cast<png_uint_16>(o.bitDepth == 16 ? v * 257 : toDepth(v, o.bitDepth));
    };
    key.gray = scale(p[0]);
    key.red = scale(p[0]);
    key.green = scale(p[1]);
    key.blue = scale(p[2]);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (!o.exif.empty() && !o.exifAfterImageData) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(o.exif.size()),
                   const_cast<png_bytep>(o.exif.data()));
  }
  png_write_info(png, info);
  // Tells libpng that rows hold one sample per byte. It has to be set before the first row is
  // written.
  if (o.bitDepth < 8) png_set_packing(png);
  // Takes the full image and makes the Adam7 passes itself when interlacing is on.
  png_write_image(png, rows.pointers.data());
  png_infop end = nullptr;
  // png_write_end writes the chunks of the info struct it is given between the image data and
  // IEND. A separate struct holding only the EXIF block puts it there; with null, only IEND
  // follows.
  if (!o.exif.empty() && o.exifAfterImageData) {
    end = png_create_info_struct(png);
    png_set_eXIf_1(png, end, static_cast<png_uint_32>(o.exif.size()),
                   const_cast<png_bytep>(o.exif.data()));
  }
  png_write_end(png, end);
  if (end != nullptr) png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// The CRC that PNG chunks use, one bit at a time. The subtraction yields all ones when the low bit
// is set and zero otherwise, so the polynomial is applied without a branch. The four bytes IEND
// give 0xAE426082.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

// The result is 65 bytes long whatever size it declares: signature 8, IHDR 25, IDAT 20, IEND 12.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putBe32(out, 13);
  const std::size_t typeAt = out.size();
  out.insert(out.end(), {'I', 'H', 'D', 'R'});
  putBe32(out, width);
  putBe32(out, height);
  out.insert(out.end(), {8, 6, 0, 0, 0});
  // A chunk's CRC covers its type and data but not its length, so each start offset is taken after
  // the length has been written.
  putBe32(out, crc32(out.data() + typeAt, out.size() - typeAt));
  const std::uint8_t emptyZlib[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  putBe32(out, sizeof emptyZlib);
  const std::size_t idatAt = out.size();
  out.insert(out.end(), {'I', 'D', 'A', 'T'});
  out.insert(out.end(), std::begin(emptyZlib), std::end(emptyZlib));
  putBe32(out, crc32(out.data() + idatAt, out.size() - idatAt));
  putBe32(out, 0);
  const std::size_t endAt = out.size();
  out.insert(out.end(), {'I', 'E', 'N', 'D'});
  putBe32(out, crc32(out.data() + endAt, 4));
  return out;
}

Bytes encodeWebp(const Image& image, const Bytes& exif, bool lossy) {
  std::uint8_t* encoded = nullptr;
  const int w = static_cast<int>(image.width());
  const int h = static_cast<int>(image.height());
  const int stride = static_cast<int>(image.stride());
  const std::size_t size =
      lossy ? WebPEncodeRGBA(image.pixels().data(), w, h, stride, 90, &encoded)
            : WebPEncodeLosslessRGBA(image.pixels().data(), w, h, stride, &encoded);
  // The simple WebP encoders signal failure by returning a size of 0.
  if (size == 0) throw std::runtime_error("WebP fixture encoding failed");
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  if (exif.empty()) return out;
  const WebPData still{out.data(), out.size()};
  // EXIF needs the extended WebP container, so the finished still is wrapped by the muxer. The
  // argument 1 makes the mux copy its input.
  WebPMux* mux = WebPMuxCreate(&still, 1);
  const WebPData chunk{exif.data(), exif.size()};
  WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) throw std::runtime_error("WebP mux failed");
  Bytes withExif(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return withExif;
}

// The first frame sets the canvas size and every frame is imported with it. An empty list throws
// from at(0).
Bytes encodeAnimatedWebp(const std::vector<Image>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  const int w = static_cast<int>(frames.at(0).width());
  const int h = static_cast<int>(frames.at(0).height());
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Image& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Set before the import so that the pixels are stored as ARGB, the form lossless coding works
    // on.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPPictureImportRGBA(&picture, frame.pixels().data(), static_cast<int>(frame.stride()));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame closes the animation and fixes how long the last frame lasts: two frames start at
  // 0 and 100 and end at 200.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) throw std::runtime_error("WebP animation failed");
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

namespace {

// Appends, so the file comes out right however many pieces libheif writes it in.
heif_error appendHeif(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void check(heif_error err) {
  if (err.code != heif_error_Ok)
    throw std::runtime_error(std::string("HEIF fixture: ") + err.message);
}

}  // namespace

// Builds one RGBA picture, encodes it as HEVC or AV1 and writes the container to memory. The
// container's orientation and the EXIF one are set separately, so a test can make them disagree.
Bytes encodeHeif(const Image& image, bool av1, int orientation, int exifOrientation) {
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  check(heif_context_get_encoder_for_format(ctx, av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                            &encoder));
  check(heif_encoder_set_lossy_quality(encoder, 90));
  if (av1) heif_encoder_set_parameter(encoder, "speed", "9");
  heif_image* picture = nullptr;
  const int w = static_cast<int>(image.width());
  const int h = static_cast<int>(image.height());
  check(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &picture));
  check(heif_image_add_plane(picture, heif_channel_interleaved, w, h, 8));
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  // libheif chooses its own row stride, which may include padding, so rows are copied one by one.
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    std::memcpy(plane + y * static_cast<std::size_t>(stride), image.row(y), image.stride());
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // Alpha is left out of the file, so a translucent source comes back opaque.
  options->save_alpha_channel = 0;
  // The libheif enum uses the EXIF numbers 1 to 8, which makes the cast a direct mapping.
  options->image_orientation = static_cast<heif_orientation>(orientation);
  heif_image_handle* handle = nullptr;
  check(heif_context_encode_image(ctx, picture, encoder, options, &handle));
  // Metadata attaches to an encoded image, so this has to wait for the handle.
  if (exifOrientation != 0) {
    const Bytes tiff = exifTiff(exifOrientation, true);
    check(heif_context_add_exif_metadata(ctx, handle, tiff.data(), static_cast<int>(tiff.size())));
  }
  Bytes out;
  heif_writer writer{1, appendHeif};
  check(heif_context_write(ctx, &writer, &out));
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_image_release(picture);
  heif_encoder_release(encoder);
  heif_context_free(ctx);
  return out;
}

}  // namespace engine::test
