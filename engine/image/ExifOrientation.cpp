/*
 * Finds the orientation in an EXIF block by walking the first directory of its TIFF structure, and
 * answers 1, upright, when something does not fit. The byte order mark decides how TiffReader
 * assembles numbers, and offsets taken from the data are tested with has() before anything is read
 * there.
 */
#include "engine/image/ExifOrientation.h"

#include <cstring>

#include "engine/core/Limits.h"

namespace engine {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kIfdEntryBytes = 12;

class TiffReader {
 public:
  TiffReader(std::span<const std::uint8_t> bytes, bool bigEndian)
      : bytes_(bytes), bigEndian_(bigEndian) {}

  bool has(std::size_t offset, std::size_t count) const {
    // Subtracts instead of adding, since offset + count could wrap. With 20 bytes, has(16, 12)
    // compares 12 with 4 and fails.
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  // Callers check has() first.
  std::uint16_t u16(std::size_t offset) const {
    const std::uint8_t* p = bytes_.data() + offset;
    return bigEndian_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                      : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
  }
  std::uint32_t u32(std::size_t offset) const {
    const std::uint8_t* p = bytes_.data() + offset;
    return bigEndian_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                         std::uint32_t{p[2]} << 8 | p[3])
                      : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                         std::uint32_t{p[1]} << 8 | p[0]);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
};

}  // namespace

int readExifOrientation(std::span<const std::uint8_t> exif) {
  if (exif.size() > limits::kExifMaxBytes) return 1;
  static constexpr std::uint8_t kPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() >= sizeof kPrefix && std::memcmp(exif.data(), kPrefix, sizeof kPrefix) == 0) {
    exif = exif.subspan(sizeof kPrefix);
  }
  // Covers the header reads below, which skip has(): byte order (2), the number 42 (2) and the
  // directory offset (4).
  if (exif.size() < 8) return 1;

  bool bigEndian = false;
  if (exif[0] == 'I' && exif[1] == 'I') {
    bigEndian = false;
  } else if (exif[0] == 'M' && exif[1] == 'M') {
    bigEndian = true;
  } else {
    return 1;
  }
  const TiffReader tiff(exif, bigEndian);
  if (tiff.u16(2) != 42) return 1;

  // Offsets are relative to the TIFF header, as the format defines them.
  const std::size_t ifd = tiff.u32(4);
  if (!tiff.has(ifd, 2)) return 1;
  const std::size_t entries = tiff.u16(ifd);
  if (entries > limits::kExifMaxIfdEntries) return 1;
  const std::size_t first = ifd + 2;
  for (std::size_t i = 0; i < entries; ++i) {
    // Entries follow the two-byte count: with ifd 8, entry 2 starts at 10 + 24 = 34.
    const std::size_t entry = first + i * kIfdEntryBytes;
    if (!tiff.has(entry, kIfdEntryBytes)) return 1;
    if (tiff.u16(entry) != kOrientationTag) continue;
    // One SHORT, stored left-aligned in the 4-byte value field.
    if (tiff.u16(entry + 2) != kTypeShort || tiff.u32(entry + 4) < 1) return 1;
    // Reading two bytes works in either byte order. Big-endian 00 06 00 00 gives 6, where u32
    // would give 0x60000.
    const int value = tiff.u16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace engine
