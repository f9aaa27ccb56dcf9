/*
 * Checks that readExifOrientation returns the stored value 1 to 8 from a TIFF block and falls back
 * to 1 for input it cannot use. The blocks come from exifTiff and are then damaged or rebuilt byte
 * by byte, so the tests depend on that fixture's exact layout.
 */
#include "engine/image/ExifOrientation.h"

#include <gtest/gtest.h>

#include <functional>

#include "ImageFixtures.h"
#include "engine/core/Limits.h"

namespace engine {
namespace {

using test::Bytes;
using test::exifTiff;

TEST(ExifOrientation, ReadsEveryValueInBothByteOrdersWithAndWithoutPrefix) {
  for (bool bigEndian : {false, true}) {
    for (int value = 1; value <= 8; ++value) {
      Bytes tiff = exifTiff(value, bigEndian);
      EXPECT_EQ(readExifOrientation(tiff), value) << value << (bigEndian ? " MM" : " II");
      // The six-byte marker that precedes the TIFF data in a JPEG APP1 segment. TIFF offsets count
      // from after it, so the reader has to skip it first.
      Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
      prefixed.insert(prefixed.end(), tiff.begin(), tiff.end());
      EXPECT_EQ(readExifOrientation(prefixed), value) << value << " with prefix";
    }
  }
}

// Offsets in the little-endian fixture: IFD0 at 8, entry count at 8, Make entry at 10,
// orientation entry at 22 (tag 22, type 24, count 26, value 30).
TEST(ExifOrientation, MalformedOrHostileInputReadsAsUpright) {
  // Starts from 6, not 1, so a damaged block that is still read as valid cannot pass for the
  // upright fallback.
  const Bytes good = exifTiff(6, false);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"bad byte order mark", [](Bytes& b) { b[0] = 'X'; }},
      {"bad magic", [](Bytes& b) { b[2] = 43; }},
      {"IFD offset past the end",
       [](Bytes& b) {
         // Little-endian 0x7FFFFFF0, only 16 below the point where a signed 32-bit offset
         // overflows.
         b[4] = 0xF0;
         b[5] = 0xFF;
         b[6] = 0xFF;
         b[7] = 0x7F;
       }},
      {"IFD offset at the last byte",
       [](Bytes& b) { b[4] = static_cast<std::uint8_t>(b.size() - 1); }},
      {"entries cut off", [](Bytes& b) { b.resize(30); }},
      {"entry count beyond the data, tag not among the entries present",
       [](Bytes& b) {
         // Byte 22 changes the tag from 0x0112 to 0x0113, so a search cannot stop early at a match
         // and has to meet the end of the data.
         b[8] = 200;
         b[22] = 0x13;
       }},
      {"entry count over the limit",
       [](Bytes& b) {
         const std::size_t n = limits::kExifMaxIfdEntries + 1;
         b[8] = static_cast<std::uint8_t>(n);
         b[9] = static_cast<std::uint8_t>(n >> 8);
         // Makes room for all n entries of 12 bytes plus the closing 4-byte offset, so the data is
         // long enough and only the entry limit can refuse it.
         b.resize(10 + n * 12 + 4, 0);
         b[22 + 8] = 6;  // a real orientation entry still present
       }},
      {"orientation of type LONG", [](Bytes& b) { b[24] = 4; }},
      {"orientation count 0", [](Bytes& b) { b[26] = 0; }},
      {"value 0", [](Bytes& b) { b[30] = 0; }},
      {"value 9", [](Bytes& b) { b[30] = 9; }},
      {"value above 255", [](Bytes& b) { b[31] = 1; }},
      {"no orientation tag", [](Bytes& b) { b[22] = 0x13; }},
      {"larger than the EXIF limit", [](Bytes& b) { b.resize(limits::kExifMaxBytes + 1, 0); }},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    EXPECT_EQ(readExifOrientation(bytes), 1) << c.name;
  }
}

// Builds a directory of exactly the permitted number of entries: the Make entry n - 1 times, then
// orientation in the last slot. A scan that stops one entry early would return 1 instead of 8.
TEST(ExifOrientation, FindsTheTagAfterOtherEntriesNearTheEntryLimit) {
  Bytes b = exifTiff(8, false);
  // Push the orientation entry to the last allowed slot by growing the entry count.
  const std::size_t n = limits::kExifMaxIfdEntries;
  Bytes grown(b.begin(), b.begin() + 10);
  grown[8] = static_cast<std::uint8_t>(n);
  grown[9] = static_cast<std::uint8_t>(n >> 8);
  for (std::size_t i = 0; i + 1 < n; ++i) grown.insert(grown.end(), b.begin() + 10, b.begin() + 22);
  grown.insert(grown.end(), b.begin() + 22, b.begin() + 34);
  grown.insert(grown.end(), 4, 0);
  EXPECT_EQ(readExifOrientation(grown), 8);
}

}  // namespace
}  // namespace engine
