// Archives for the tests, built with libzip itself (so they can hold what our writer refuses)
// and then patched byte by byte where libzip will not write the fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::test {

struct FixtureEntry {
  std::string name;
  std::string data;
  bool deflate = true;
};

std::vector<std::uint8_t> makeZip(const std::vector<FixtureEntry>& entries);

// Header fields patched in both the local header and the central record of the named entry.
enum class Field { Flags, Method, Crc, CompressedSize, Size };
void patchField(std::vector<std::uint8_t>& zip, std::string_view name, Field field,
                std::uint32_t value);
std::uint32_t readField(const std::vector<std::uint8_t>& zip, std::string_view name, Field field);

// Overwrites a name in both headers (or only the local one) with another of the same length,
// which may hold bytes no zip library would write, such as NUL.
void renameRaw(std::vector<std::uint8_t>& zip, std::string_view from, std::string_view to,
               bool localOnly = false);

// Rewrites the end of an archive (without a comment) the way writers of large archives end it:
// a 64-bit end record and its locator, with the classic end record's fields saturated. The
// 64-bit record declares `entries` (its real count when 0).
std::vector<std::uint8_t> withZip64End(std::vector<std::uint8_t> zip, std::uint64_t entries = 0);

std::vector<std::uint8_t> bytesOf(std::string_view text);

}  // namespace engine::test
