// A first, bounded pass over an archive's end records and central directory, made before libzip
// sees the archive: libzip allocates for the declared entry count before anyone can check it,
// and it hands out names with NUL bytes replaced, so the count bound and the raw names come
// from here. The reader then requires libzip to list exactly these names.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::archive_detail {

// Reads exactly out.size() bytes at offset; false when that many are not there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The raw entry names in central-directory order. Throws ArchiveError (NotAnArchive, Corrupt,
// TooManyEntries, UnsafeName for an over-long name) naming label.
std::vector<std::string> scanCentralDirectory(std::uint64_t archiveBytes, const ReadAt& readAt,
                                              std::string_view label);

}  // namespace engine::archive_detail
