// A small, bounded reader for the one EXIF field the engine needs: the orientation tag
// (0x0112) of IFD0. Its input is untrusted camera metadata, so every offset is checked and
// nothing outside the given bytes is ever read.
#pragma once

#include <cstdint>
#include <span>

namespace engine {

// exif: a TIFF structure ("II*\0" or "MM\0*" header), optionally preceded by the "Exif\0\0"
// prefix that JPEG APP1 segments (and some PNG/WebP writers) put in front of it. Returns 1..8,
// or 1 when the tag is absent, out of range or the structure is malformed, and also when the
// input is larger than limits::kExifMaxBytes or IFD0 declares more than
// limits::kExifMaxIfdEntries entries.
int readExifOrientation(std::span<const std::uint8_t> exif);

}  // namespace engine
