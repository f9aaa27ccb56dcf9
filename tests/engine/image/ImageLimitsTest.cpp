// Damaged and hostile files: each must come back as a clear error (or, for damage a codec
// can legitimately absorb, a well-formed image), never as a crash or a runaway allocation.
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "engine/core/Limits.h"
#include "engine/image/ImageDecoder.h"

namespace engine {
namespace {

using test::Bytes;

struct Sample {
  const char* name;
  Bytes bytes;
};

std::vector<Sample> samples() {
  const Image image = test::markedImage();
  const Bytes tiff = test::exifTiff(6, true);
  return {
      {"jpeg", test::withJpegApp1(test::encodeJpeg(image), tiff)},
      {"progressive jpeg", test::encodeJpeg(image, {.progressive = true})},
      {"png", test::encodePngFixture(image, {.exif = tiff})},
      {"webp", test::encodeWebp(image, tiff)},
      {"animated webp", test::encodeAnimatedWebp({image, test::filled(48, 32, test::kRed)})},
      {"heic", test::encodeHeif(image, false)},
      {"avif", test::encodeHeif(image, true)},
  };
}

TEST(ImageLimits, TruncatedFilesFailClearly) {
  for (const Sample& s : samples()) {
    for (std::size_t keep : {std::size_t{0}, std::size_t{3}, std::size_t{16}, std::size_t{40},
                             s.bytes.size() / 3, s.bytes.size() / 2}) {
      const Bytes cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(keep));
      const ImageResult<Image> r = ImageDecoder().decode(cut);
      EXPECT_FALSE(r.ok()) << s.name << " cut to " << keep;
      EXPECT_FALSE(r.error().empty()) << s.name << " cut to " << keep;
    }
  }
}

// Damage anywhere in the file: libraries may absorb some of it, but any image that comes back
// has the size its headers declare, and nothing crashes (the sanitizer build checks memory).
TEST(ImageLimits, CorruptBytesNeverCrash) {
  for (const Sample& s : samples()) {
    std::uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
      Bytes bad = s.bytes;
      for (int k = 0; k < 4; ++k) {
        seed = seed * 1664525u + 1013904223u;
        bad[seed % bad.size()] ^= static_cast<std::uint8_t>(1u + (seed >> 24) % 255);
      }
      const ImageResult<Image> r = ImageDecoder().decode(bad);
      const ImageResult<ImageInfo> info = ImageDecoder::probe(bad);
      if (r.ok()) {
        ASSERT_TRUE(info.ok()) << s.name << ": decodes but does not probe: " << info.error();
        EXPECT_EQ(r.value().width(), info.value().uprightWidth()) << s.name;
        EXPECT_EQ(r.value().height(), info.value().uprightHeight()) << s.name;
      } else {
        EXPECT_FALSE(r.error().empty()) << s.name;
      }
    }
  }
}

std::size_t findMarker(const Bytes& jpeg, std::uint8_t marker) {
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  return 0;
}

TEST(ImageLimits, JpegWarningsAreErrors) {
  Bytes jpeg = test::encodeJpeg(test::markedImage());
  // Stray bytes between header segments: libjpeg only warns ("extraneous bytes before marker").
  const std::size_t sof = findMarker(jpeg, 0xC0);
  ASSERT_NE(sof, 0u);
  jpeg.insert(jpeg.begin() + static_cast<long>(sof), {0x12, 0x34, 0x56});
  const ImageResult<Image> r = ImageDecoder().decode(jpeg);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("JPEG"), std::string::npos) << r.error();
}

TEST(ImageLimits, ProgressiveJpegWithTooManyScansIsRefused) {
  const Bytes many = test::encodeJpeg(test::markedImage(), {.oneScanPerCoefficient = true});
  static_assert(1 + 63 * 3 > limits::kJpegMaxScans);
  const ImageResult<Image> r = ImageDecoder().decode(many);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("scans"), std::string::npos) << r.error();
  EXPECT_TRUE(ImageDecoder::probe(many).ok()) << "headers alone are fine";
}

void putBe16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

void putLe24(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Dimensions that pass each library's own checks yet exceed ours: refused from the header,
// before any pixel buffer exists (a 10000 x 10000 RGBA buffer would be 400 MB).
TEST(ImageLimits, DeclaredSizeOverTheLimitIsRefusedBeforeDecoding) {
  static_assert(std::uint64_t{10000} * 10000 > limits::kImageMaxPixels);
  static_assert(10000 <= limits::kImageMaxSide);

  Bytes jpeg = test::encodeJpeg(test::markedImage());
  const std::size_t sof = findMarker(jpeg, 0xC0);
  ASSERT_NE(sof, 0u);
  putBe16(jpeg, sof + 5, 10000);  // height
  putBe16(jpeg, sof + 7, 10000);  // width

  Bytes animated =
      test::encodeAnimatedWebp({test::markedImage(), test::filled(48, 32, test::kRed)});
  ASSERT_EQ(std::memcmp(animated.data() + 12, "VP8X", 4), 0);
  putLe24(animated, 24, 10000 - 1);  // canvas width - 1
  putLe24(animated, 27, 10000 - 1);

  // HEIF keeps each item's size in an "ispe" property (version/flags, width, height); the
  // encoder may wrap the coded image in a grid item, so every one is rewritten.
  const auto withIspe = [](Bytes heif, std::uint32_t side) {
    const std::string all(heif.begin(), heif.end());
    bool found = false;
    for (std::size_t at = all.find("ispe"); at != std::string::npos;
         at = all.find("ispe", at + 4)) {
      for (std::size_t field : {at + 8, at + 12}) {
        for (int i = 0; i < 4; ++i)
          heif[field + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
      }
      found = true;
    }
    return found ? heif : Bytes{};
  };
  const Bytes heic = withIspe(test::encodeHeif(test::markedImage(), false), 10000);
  const Bytes avif = withIspe(test::encodeHeif(test::markedImage(), true), 10000);
  ASSERT_FALSE(heic.empty());
  ASSERT_FALSE(avif.empty());

  struct Case {
    const char* name;
    Bytes bytes;
    const char* needle;
  };
  const Case cases[] = {
      {"jpeg", jpeg, "more than the limit"},
      {"heic", heic, "more than the limit"},
      {"avif", avif, "more than the limit"},
      {"png", test::pngHeaderOnly(10000, 10000), "more than the limit"},
      {"png side", test::pngHeaderOnly(limits::kImageMaxSide + 1, 4), "exceeds user limit"},
      {"png empty", test::pngHeaderOnly(0, 4), "PNG"},
      {"webp canvas", animated, "more than the limit"},
  };
  for (const Case& c : cases) {
    const ImageResult<Image> r = ImageDecoder().decode(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.needle), std::string::npos) << c.name << ": " << r.error();
  }
  // The header alone still reads, so an info command can show what the file claims.
  const ImageResult<ImageInfo> info = ImageDecoder::probe(jpeg);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info.value().width, 10000u);
}

}  // namespace
}  // namespace engine
