/*
 * Encodes small known pictures in each supported format, decodes them and compares size, pixels
 * and orientation with what went in. Many tests use markedImage(), 48 by 32 with a red block top
 * left and a green one top right, so a turn or mirror shows in where the two colours end up.
 * probe() is checked beside decode(): it reports the stored size and orientation, while decode()
 * returns upright pixels. Later tests cover scaling, use from several threads, the limit on large
 * decodes and reading from disk.
 */
#include "engine/image/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "ImageFixtures.h"
#include "engine/core/Limits.h"

namespace engine {
namespace {

using test::Bytes;
using test::Corner;
using test::cornerColour;

// An encoded file with the format that sniffing should find. The name is more than a label: the
// orientation test compares it to choose what probe() should report.
struct Encoded {
  const char* name;
  ImageFormat format;
  Bytes bytes;
};

// One file of each format holding markedImage(), orientation 1.
std::vector<Encoded> everyFormat() {
  const Image image = test::markedImage();
  return {
      {"jpeg", ImageFormat::Jpeg, test::encodeJpeg(image)},
      {"progressive jpeg", ImageFormat::Jpeg, test::encodeJpeg(image, {.progressive = true})},
      {"png", ImageFormat::Png, test::encodePngFixture(image)},
      {"webp", ImageFormat::Webp, test::encodeWebp(image)},
      {"heic", ImageFormat::Heic, test::encodeHeif(image, false)},
      {"avif", ImageFormat::Avif, test::encodeHeif(image, true)},
  };
}

// Gives one letter per corner in reading order, R, G or '-' for neither, so an untouched
// markedImage() reads "RG--". It tolerates the small colour errors of lossy formats, where
// comparing whole images would fail.
std::string corners(const Image& image) {
  return {cornerColour(image, Corner::TopLeft), cornerColour(image, Corner::TopRight),
          cornerColour(image, Corner::BottomLeft), cornerColour(image, Corner::BottomRight)};
}

TEST(ImageDecoder, DecodesEveryFormatFoundByContent) {
  for (const Encoded& e : everyFormat()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(ImageDecoder::sniff(e.bytes), e.format);
    const ImageResult<ImageInfo> info = ImageDecoder::probe(e.bytes);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info.value().format, e.format);
    EXPECT_EQ(info.value().width, 48u);
    EXPECT_EQ(info.value().height, 32u);
    EXPECT_EQ(info.value().orientation, 1);

    const ImageResult<Image> image = ImageDecoder().decode(e.bytes);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image.value().width(), 48u);
    EXPECT_EQ(image.value().height(), 32u);
    EXPECT_EQ(corners(image.value()), "RG--");
    // JPEG stores no alpha, so the decoder has to fill in 255 itself.
    EXPECT_EQ(image.value().at(20, 20)[3], 255);
  }
}

// encodeWebp writes lossless data unless its third argument is true, so whole images can be
// compared here, alpha included.
TEST(ImageDecoder, LosslessFormatsDecodeExactly) {
  const Image image = test::markedImage();
  for (const Bytes& bytes : {test::encodePngFixture(image), test::encodeWebp(image)}) {
    const ImageResult<Image> decoded = ImageDecoder().decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), image);
  }
}

// Pixel layouts a PNG may use, all expanded to 8-bit RGBA. Grey cases use 0 and 255 only,
// which every bit depth represents exactly.
TEST(ImageDecoder, ExpandsEveryPngPixelLayoutToRgba8) {
  Image grey(5, 3);
  Image colour(5, 3);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      // A checkerboard with black at (0,0), which makes black the transparent key in the keyed
      // grey case.
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      const std::uint8_t g[4] = {v, v, v, 255};
      std::memcpy(grey.at(x, y), g, 4);
      // Red follows x and green follows y, so all 15 pixels differ and a swapped row or column
      // shows. Only the last column is translucent, with alpha 100.
      const std::uint8_t c[4] = {static_cast<std::uint8_t>(40 * x),
                                 static_cast<std::uint8_t>(60 * y), 200,
                                 static_cast<std::uint8_t>(x == 4 ? 100 : 255)};
      std::memcpy(colour.at(x, y), c, 4);
    }
  }
  // The expected result for layouts that cannot store alpha. It works on its own copy, so the
  // translucent source stays as it was.
  const auto opaque = [](Image image) {
    for (std::uint32_t y = 0; y < image.height(); ++y) {
      for (std::uint32_t x = 0; x < image.width(); ++x) image.at(x, y)[3] = 255;
    }
    return image;
  };
  // Key on the first pixel's value (0 for grey, colour (0,0,200) for RGB): those become clear.
  const auto keyed = [](Image image) {
    Bytes first(image.at(0, 0), image.at(0, 0) + 3);
    for (std::uint32_t y = 0; y < image.height(); ++y) {
      for (std::uint32_t x = 0; x < image.width(); ++x) {
        std::uint8_t* p = image.at(x, y);
        // In the grey image the key clears all 8 black pixels of 15; in the colour image it clears
        // only (0,0), as no other pixel has that colour.
        p[3] = std::equal(first.begin(), first.end(), p) ? 0 : 255;
      }
    }
    return image;
  };
  Image greyAlpha = grey;
  // A partial alpha on one white pixel. A transparency key can give only 0 or 255, so 77 surviving
  // shows that the real alpha channel was read.
  greyAlpha.at(1, 0)[3] = 77;
  struct Case {
    const char* name;
    Image source;
    test::PngOptions options;
    Image expected;
  };
  // PNG colour types are 0 grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA. For types 0 and 2
  // transparencyKey makes one colour clear; for the palette it stores an alpha per entry, so the
  // 100 of the last column must come back.
  const Case cases[] = {
      {"grey 1-bit", grey, {.colorType = 0, .bitDepth = 1}, grey},
      {"grey 2-bit", grey, {.colorType = 0, .bitDepth = 2}, grey},
      {"grey 4-bit interlaced", grey, {.colorType = 0, .bitDepth = 4, .interlaced = true}, grey},
      {"grey 8-bit", grey, {.colorType = 0}, grey},
      {"grey 16-bit", grey, {.colorType = 0, .bitDepth = 16}, grey},
      {"grey with key", grey, {.colorType = 0, .transparencyKey = true}, keyed(grey)},
      {"grey + alpha", greyAlpha, {.colorType = 4}, greyAlpha},
      {"grey + alpha 16-bit", greyAlpha, {.colorType = 4, .bitDepth = 16}, greyAlpha},
      {"RGB", colour, {.colorType = 2}, opaque(colour)},
      {"RGB 16-bit", colour, {.colorType = 2, .bitDepth = 16}, opaque(colour)},
      {"RGB with key", colour, {.colorType = 2, .transparencyKey = true}, keyed(opaque(colour))},
      {"RGBA 16-bit", colour, {.colorType = 6, .bitDepth = 16}, colour},
      {"RGBA interlaced", colour, {.colorType = 6, .interlaced = true}, colour},
      {"palette", opaque(colour), {.colorType = 3}, opaque(colour)},
      {"palette with alpha", colour, {.colorType = 3, .transparencyKey = true}, colour},
  };
  for (const Case& c : cases) {
    const ImageResult<Image> decoded =
        ImageDecoder().decode(test::encodePngFixture(c.source, c.options));
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded.value(), c.expected) << c.name;
  }
}

TEST(ImageDecoder, GreyCmykAndSeparateAlphaLayoutsComeOutAsRgba) {
  const Image image = test::markedImage();

  const ImageResult<Image> grey = ImageDecoder().decode(test::encodeJpeg(image, {.grey = true}));
  ASSERT_TRUE(grey.ok()) << grey.error();
  const std::uint8_t* g = grey.value().at(40, 24);
  // The tolerance of 3 allows for JPEG loss, but the three channels must be equal, since they are
  // copies of one stored grey value.
  EXPECT_NEAR(g[0], 128, 3);
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);
  EXPECT_EQ(g[3], 255);

  const ImageResult<Image> cmyk =
      ImageDecoder().decode(test::encodeJpeg(image, {.invertedCmyk = true}));
  ASSERT_TRUE(cmyk.ok()) << cmyk.error();
  // The corners are enough to show that the inversion was handled: read the wrong way round, red
  // and green would not come out as themselves.
  EXPECT_EQ(corners(cmyk.value()), "RG--");
  EXPECT_EQ(cmyk.value().at(20, 20)[3], 255);

  // Lossy WebP keeps alpha in its own ALPH chunk beside the colour data.
  Image translucent = image;
  // Clears the left half, x 0 to 23. The red block lies in it, so the colour check below uses the
  // green corner, which stays opaque.
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 24; ++x) translucent.at(x, y)[3] = 0;
  }
  const ImageResult<Image> webp = ImageDecoder().decode(test::encodeWebp(translucent, {}, true));
  ASSERT_TRUE(webp.ok()) << webp.error();
  EXPECT_EQ(webp.value().at(4, 20)[3], 0);
  EXPECT_EQ(webp.value().at(44, 20)[3], 255);
  EXPECT_EQ(cornerColour(webp.value(), Corner::TopRight), 'G');
}

// Where the red (source top-left) and green (source top-right) blocks must appear for each
// orientation, read as: top-left, top-right, bottom-left, bottom-right of the upright image.
struct OrientationCase {
  int orientation;
  const char* corners;
};
// For example, 6 is a quarter turn clockwise: the red top-left block moves to the top right and
// the green top-right block to the bottom right, which reads "-R-G".
constexpr OrientationCase kOrientations[] = {
    {1, "RG--"}, {2, "GR--"}, {3, "--GR"}, {4, "--RG"},
    {5, "R-G-"}, {6, "-R-G"}, {7, "-G-R"}, {8, "G-R-"},
};

TEST(ImageDecoder, StandsPhotosUprightFromTheirExifOrientation) {
  const Image image = test::markedImage();
  for (const OrientationCase& c : kOrientations) {
    // Even orientations are written big-endian and odd ones little-endian, so both byte orders
    // pass through the containers without doubling the cases.
    const Bytes tiff = test::exifTiff(c.orientation, c.orientation % 2 == 0);
    const Encoded files[] = {
        {"jpeg APP1", ImageFormat::Jpeg, test::withJpegApp1(test::encodeJpeg(image), tiff)},
        {"png eXIf", ImageFormat::Png, test::encodePngFixture(image, {.exif = tiff})},
        {"png eXIf after IDAT", ImageFormat::Png,
         test::encodePngFixture(image, {.exif = tiff, .exifAfterImageData = true})},
        {"webp EXIF", ImageFormat::Webp, test::encodeWebp(image, tiff)},
    };
    for (const Encoded& f : files) {
      SCOPED_TRACE(testing::Message() << f.name << ", orientation " << c.orientation);
      const ImageResult<Image> decoded = ImageDecoder().decode(f.bytes);
      ASSERT_TRUE(decoded.ok()) << decoded.error();
      // Orientations 5 to 8 exchange the axes, so the stored 48 by 32 comes out as 32 by 48; 2 to
      // 4 only mirror or turn by half and keep the size.
      const bool swapped = c.orientation >= 5;
      EXPECT_EQ(decoded.value().width(), swapped ? 32u : 48u);
      EXPECT_EQ(decoded.value().height(), swapped ? 48u : 32u);
      EXPECT_EQ(corners(decoded.value()), c.corners);

      const ImageResult<ImageInfo> info = ImageDecoder::probe(f.bytes);
      ASSERT_TRUE(info.ok()) << info.error();
      // An eXIf chunk behind the image data is honoured by decode() but not seen by probe(), which
      // then reports 1. Code that lays out a picture from probe() alone can therefore differ from
      // the decoded result.
      const bool seenByProbe = std::string(f.name) != "png eXIf after IDAT";
      EXPECT_EQ(info.value().orientation, seenByProbe ? c.orientation : 1);
      EXPECT_EQ(info.value().width, 48u) << "probe reports the stored size";
    }
  }
}

TEST(ImageDecoder, HeifIsTurnedByItsContainerOnlyNeverAgainByExif) {
  const Image image = test::markedImage();
  // EXIF says "turn clockwise" but the container stores no turn: pixels stay as stored.
  const Bytes exifOnly = test::encodeHeif(image, false, 1, 6);
  // The container records the clockwise turn, and EXIF repeats it as cameras do.
  const Bytes turned = test::encodeHeif(image, false, 6, 6);

  const ImageResult<Image> plain = ImageDecoder().decode(exifOnly);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value().width(), 48u);
  EXPECT_EQ(corners(plain.value()), "RG--");

  const ImageResult<Image> once = ImageDecoder().decode(turned);
  ASSERT_TRUE(once.ok()) << once.error();
  // One clockwise turn gives 32 by 48 and "-R-G". Applying EXIF as well would make it a half turn:
  // 48 by 32 again, reading "--GR".
  EXPECT_EQ(once.value().width(), 32u);
  EXPECT_EQ(once.value().height(), 48u);
  EXPECT_EQ(corners(once.value()), "-R-G");

  const ImageResult<ImageInfo> info = ImageDecoder::probe(turned);
  ASSERT_TRUE(info.ok()) << info.error();
  // The container's turn is already counted in what probe() reports, so the orientation left is 1
  // while the upright width is 32.
  EXPECT_EQ(info.value().orientation, 1);
  EXPECT_EQ(info.value().uprightWidth(), 32u);
}

TEST(ImageDecoder, AnimatedWebpGivesItsFirstFrame) {
  const Image first = test::markedImage();
  // Solid green, so a decoder that returned this frame, or blended it over the first, could not
  // match the marked image.
  const Image second = test::filled(48, 32, test::kGreen);
  const Bytes bytes = test::encodeAnimatedWebp({first, second, first});
  const ImageResult<ImageInfo> info = ImageDecoder::probe(bytes);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_TRUE(info.value().animated);
  const ImageResult<Image> decoded = ImageDecoder().decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded.value(), first);
}

// maxSide bounds the longer side after turning, and the other side follows in proportion, rounded
// to nearest. 400 by 300 at 150 gives 150 by 112.5, so 113. Turned by orientation 6 the photo is
// 300 by 400, and 120 gives 90 by 120. A bound above the photo's own size changes nothing.
TEST(ImageDecoder, MaxSideShrinksTheUprightImage) {
  const Image big = test::filled(400, 300, test::kRed);
  const Bytes tiff = test::exifTiff(6, false);
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t maxSide, width, height;
  };
  const Case cases[] = {
      {"jpeg, scaled IDCT and resize", test::encodeJpeg(big), 100, 100, 75},
      {"jpeg, exact 1/2", test::encodeJpeg(big), 200, 200, 150},
      {"jpeg turned", test::withJpegApp1(test::encodeJpeg(big), tiff), 120, 90, 120},
      {"png", test::encodePngFixture(big), 150, 150, 113},
      {"webp turned", test::encodeWebp(big, tiff), 40, 30, 40},
      {"no enlargement", test::encodePngFixture(big), 1000, 400, 300},
  };
  for (const Case& c : cases) {
    const ImageResult<Image> decoded = ImageDecoder({.maxSide = c.maxSide}).decode(c.bytes);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded.value().width(), c.width) << c.name;
    EXPECT_EQ(decoded.value().height(), c.height) << c.name;
    // The centre must still be red after scaling; the loose bounds leave room for lossy formats
    // and resampling.
    const std::uint8_t* p = decoded.value().at(c.width / 2, c.height / 2);
    EXPECT_GT(p[0], 220) << c.name;
    EXPECT_LT(p[1], 40) << c.name;
  }
}

// A photo is never held larger than the composition shows it, whatever its format.
TEST(ImageDecoder, AtLeastSideStopsAtTheJpegScaleThatStillCoversItAndBringsOtherFormatsToIt) {
  const Image big = test::filled(400, 300, test::kRed);
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t atLeast, width, height;
  };
  // JPEG can be decoded at eighths of its size, and the smallest step still covering the side is
  // taken. For 190, 3/8 gives 150, too small, so 4/8 gives 200. For 201, 4/8 falls one short, so
  // 5/8 gives 250 by 187.5, rounded to 188. The other formats are resized to exactly the side
  // asked for, and no format is enlarged.
  const Case cases[] = {
      {"jpeg 1/2 covers 190", test::encodeJpeg(big), 190, 200, 150},
      {"jpeg 3/8 covers 150", test::encodeJpeg(big), 150, 150, 113},
      {"jpeg never below the side asked", test::encodeJpeg(big), 201, 250, 188},
      {"larger than the photo: whole", test::encodeJpeg(big), 1000, 400, 300},
      {"png scaled down", test::encodePngFixture(big), 100, 100, 75},
      {"webp scaled down", test::encodeWebp(big), 100, 100, 75},
      {"heic scaled down", test::encodeHeif(big, false), 200, 200, 150},
      {"png smaller than the side: whole", test::encodePngFixture(big), 1000, 400, 300},
  };
  for (const Case& c : cases) {
    const ImageResult<Image> decoded = ImageDecoder({.atLeastSide = c.atLeast}).decode(c.bytes);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded.value().width(), c.width) << c.name;
    EXPECT_EQ(decoded.value().height(), c.height) << c.name;
  }
}

TEST(ImageDecoder, OneDecoderServesManyThreadsAtOnce) {
  const std::vector<Encoded> files = everyFormat();
  const ImageDecoder decoder;
  std::vector<Image> expected;
  // Decoded one after another first, as the reference for the results of the threads.
  for (const Encoded& f : files) expected.push_back(decoder.decode(f.bytes).value());
  // One counter per thread, so they need no lock; they are read only after every thread has been
  // joined.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and stays alive until the joins.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < files.size(); ++i) {
          const ImageResult<Image> r = decoder.decode(files[i].bytes);
          // The ok() test comes first so that value() is not read from a failed result; a failure
          // counts as a mismatch.
          if (!r.ok() || !(r.value() == expected[i])) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Two other large decodes in flight (their places held here): a third large image waits until
// one of them ends, a small image is never held up.
TEST(ImageDecoder, AtMostTwoLargeDecodesRunAtOnceAndSmallImagesNeverWait) {
  // The test fills the places by hand with two slots, so a different limit has to stop the build
  // here rather than upset the waits below.
  static_assert(limits::kImageMaxLargeDecodes == 2);
  constexpr std::uint32_t kSide = 2100;  // 4.4 million pixels: a large decode
  static_assert(std::uint64_t{kSide} * kSide > limits::kImageLargeDecodePixels);
  const Bytes large = test::encodePngFixture(test::filled(kSide, kSide, test::kGreen));
  const Bytes small = test::encodePngFixture(test::markedImage());
  const ImageDecoder decoder;
  // The lambdas hold decoder and bytes by reference, so both must outlive the future. A future
  // from std::async waits for its task when destroyed.
  auto decodeOnWorker = [&](const Bytes& bytes) {
    return std::async(std::launch::async, [&] { return decoder.decode(bytes); });
  };

  // Declared outside the slots' scopes so that it is destroyed after them. If a failed ASSERT
  // returned early with the slots still held, its destructor would wait for a decode that could
  // never get a place.
  std::future<ImageResult<Image>> third;
  {
    LargeDecodeSlot first(std::uint64_t{kSide} * kSide);
    {
      LargeDecodeSlot second(std::uint64_t{kSide} * kSide);
      ASSERT_TRUE(first.held() && second.held());
      auto smallOne = decodeOnWorker(small);
      // The long limit is only there to end a hang; with both places taken, a small image that had
      // to wait would never finish.
      ASSERT_EQ(smallOne.wait_for(std::chrono::seconds(60)), std::future_status::ready);
      EXPECT_TRUE(smallOne.get());
      third = decodeOnWorker(large);
      // Absent within the time it would take: a machine slow enough to miss it cannot fail here.
      EXPECT_EQ(third.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
          << "a third large decode ran beside two";
    }
    // One place free: the third runs while the first is still held.
    ASSERT_EQ(third.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  const ImageResult<Image> image = third.get();
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image.value().width(), kSide);
  // An image this small takes no place at all, so held() is false even though both places are free
  // by now.
  EXPECT_FALSE(LargeDecodeSlot(1000).held());
}

// Gives each test an empty directory under the build tree. It is wiped in SetUp and not
// afterwards, so the files of the last run remain for inspection.
class ImageDecoderFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(ORVEL_BINARY_DIR) / "test-output" / "image-decoder-files";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::filesystem::path write(const char* name, const Bytes& bytes) {
    const std::filesystem::path path = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes free of newline translation.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(ImageDecoderFiles, ReadsByContentAndRefusesWhatIsNotAnImageFile) {
  // PNG data under a .jpg name: the content has to decide the format, not the extension.
  const std::filesystem::path misnamed =
      write("photo.jpg", test::encodePngFixture(test::markedImage()));
  const ImageResult<Image> decoded = ImageDecoder().decodeFile(misnamed);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded.value(), test::markedImage());
  const ImageResult<ImageInfo> info = ImageDecoder::probeFile(misnamed);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info.value().format, ImageFormat::Png);

  const std::filesystem::path text = write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  const std::filesystem::path huge = dir_ / "huge.jpg";
  std::ofstream(huge).put('\xFF');
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(huge, limits::kImageMaxFileBytes + 1);  // sparse, costs nothing
  struct Case {
    std::filesystem::path path;
    const char* needle;
  };
  // The needles tell the refusals apart, so a file turned down for the wrong reason fails the
  // test. The directory itself stands for a path that exists but is not a file.
  const Case cases[] = {
      {dir_ / "missing.png", "not a readable file"},
      {dir_, "not a readable file"},
      {text, "not a JPEG, PNG, WebP, HEIC or AVIF image"},
      {huge, "over the image file limit"},
  };
  for (const Case& c : cases) {
    const ImageResult<Image> r = ImageDecoder().decodeFile(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_NE(r.error().find(c.needle), std::string::npos) << r.error();
    // probeFile() must refuse the same paths, so a caller that probes first does not accept a file
    // that decoding turns down.
    EXPECT_FALSE(ImageDecoder::probeFile(c.path).ok()) << c.path;
  }
}

}  // namespace
}  // namespace engine
