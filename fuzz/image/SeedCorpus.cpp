// Writes the fuzz targets' seed corpus: small valid files of every format and orientation,
// made by the same encoders the unit tests use. Usage: fuzz_image_seeds OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ImageFixtures.h"

namespace {

void save(const std::filesystem::path& path, const engine::test::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  namespace t = engine::test;
  const std::filesystem::path root = argv[1];
  // Each target gets a folder of its own, since one reads a bare TIFF block and the other a whole
  // image file.
  const std::filesystem::path exif = root / "exif_orientation";
  const std::filesystem::path images = root / "image_decode";
  std::filesystem::create_directories(exif);
  std::filesystem::create_directories(images);

  const engine::Image image = t::markedImage();
  for (int o = 1; o <= 8; ++o) {
    // Alternating by parity covers both TIFF byte orders: 1 gives tiff-1-ii (little-endian), 2
    // gives tiff-2-mm (big-endian).
    const bool be = o % 2 == 0;
    const t::Bytes tiff = t::exifTiff(o, be);
    save(exif / ("tiff-" + std::to_string(o) + (be ? "-mm" : "-ii")), tiff);
    // Upright (1) and a quarter turn (6) stand for the rest inside whole images: 6 swaps width and
    // height, and being even it also brings a big-endian block.
    if (o == 1 || o == 6) {
      save(images / ("jpeg-" + std::to_string(o)), t::withJpegApp1(t::encodeJpeg(image), tiff));
      save(images / ("png-" + std::to_string(o)), t::encodePngFixture(image, {.exif = tiff}));
      save(images / ("webp-" + std::to_string(o)), t::encodeWebp(image, tiff));
    }
  }
  // A plain 8 by 8 square is enough for seeds that vary the storage format and not the
  // orientation.
  const engine::Image small = t::filled(8, 8, t::kRed);
  save(images / "jpeg-progressive", t::encodeJpeg(image, {.progressive = true}));
  save(images / "jpeg-grey", t::encodeJpeg(small, {.grey = true}));
  // PNG colour type 3 is indexed colour; type 0 below is greyscale, here at 16 bits a sample.
  save(images / "png-palette-interlaced",
       t::encodePngFixture(small, {.colorType = 3, .interlaced = true}));
  save(images / "png-grey16", t::encodePngFixture(small, {.colorType = 0, .bitDepth = 16}));
  save(images / "webp-animated", t::encodeAnimatedWebp({small, t::filled(8, 8, t::kGreen)}));
  save(images / "heic", t::encodeHeif(image, false, 6, 6));
  save(images / "avif", t::encodeHeif(small, true));
  return 0;
}
