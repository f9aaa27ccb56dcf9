// Test images made on the spot with the codec libraries' own encoders, so every fixture is
// reproducible from source and each test can shape exactly the file it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace engine::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kRed[4] = {255, 0, 0, 255};
inline constexpr std::uint8_t kGreen[4] = {0, 255, 0, 255};
inline constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};

// 48 x 32, grey, with a 16 x 16 red block in the top-left and a green one in the top-right
// corner: every turn and mirror moves the two blocks to a different pair of corners.
Image markedImage();
Image filled(std::uint32_t width, std::uint32_t height, const std::uint8_t rgba[4]);

// Which marker colour the 8 x 8 area in a corner of an image shows ('R', 'G', '-' for grey,
// '?' otherwise). Tolerant enough for lossy codecs.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
char cornerColour(const Image& image, Corner corner);

// A TIFF structure whose IFD0 holds a Make tag and then the orientation tag.
Bytes exifTiff(int orientation, bool bigEndian);
// Inserts an APP1 "Exif\0\0" segment right after the SOI marker of a JPEG.
Bytes withJpegApp1(const Bytes& jpeg, const Bytes& tiff);

struct JpegOptions {
  int quality = 92;
  bool progressive = false;
  bool oneScanPerCoefficient = false;  // 1 + 63 x 3 scans: a valid file past the scan limit
  bool grey = false;
  bool invertedCmyk = false;  // CMYK as Adobe writes it (255 = no ink), with its APP14 marker
};
Bytes encodeJpeg(const Image& image, const JpegOptions& options = {});

struct PngOptions {
  int colorType = 6;  // PNG_COLOR_TYPE_RGBA; 0 grey, 2 RGB, 3 palette, 4 grey+alpha
  int bitDepth = 8;
  bool interlaced = false;
  bool transparencyKey =
      false;   // tRNS: colour types 0, 2 mark the first pixel's value; 3 per entry
  Bytes exif;  // eXIf chunk body, empty for none
  bool exifAfterImageData = false;
};
// Grey types take the red channel; palette types need at most 256 distinct colours.
Bytes encodePngFixture(const Image& image, const PngOptions& options = {});
// A PNG declaring width x height in its IHDR, followed by a token IDAT and IEND (valid CRCs):
// all a decoder sees before it would allocate.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height);

// Lossless unless lossy; a lossy image with alpha gets the separate ALPH chunk.
Bytes encodeWebp(const Image& image, const Bytes& exif = {}, bool lossy = false);
// An animation of the given frames (each the canvas size), 100 ms apart.
Bytes encodeAnimatedWebp(const std::vector<Image>& frames);

// HEIC (av1 = false) or AVIF. orientation: the turn the container records (irot/imir), or 1;
// exifOrientation: an EXIF block with that value is attached, 0 for none.
Bytes encodeHeif(const Image& image, bool av1, int orientation = 1, int exifOrientation = 0);

}  // namespace engine::test
