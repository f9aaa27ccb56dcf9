/*
 * Builds small archives in memory through libzip, then edits their raw bytes so that headers can
 * disagree with the data behind them. The editing functions find their target by scanning for the
 * entry's name, and throw unless exactly two headers carry it. Patch fields before renaming an
 * entry, because a later lookup needs the name as it then stands in both headers.
 */
#include "tests/engine/archive/ZipFixtures.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace engine::test {
namespace {

// Starts at the highest byte because the format is little-endian: 50 4b 05 06 gives 0x06054b50.
// The caller makes sure the bytes exist.
std::uint32_t le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct Header {
  std::size_t at;      // signature position
  std::size_t nameAt;  // position of the name
  bool central;
};

// Every local header and central record carrying this name.
std::vector<Header> headersOf(const std::vector<std::uint8_t>& zip, std::string_view name) {
  std::vector<Header> found;
  // 46 bytes is the fixed part of a central record, so the fixed offsets read below stay inside
  // the archive.
  for (std::size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] != 'P' || zip[i + 1] != 'K') continue;
    const bool local = zip[i + 2] == 3 && zip[i + 3] == 4;
    const bool central = zip[i + 2] == 1 && zip[i + 3] == 2;
    if (!local && !central) continue;
    const std::size_t lengthAt = i + (central ? 28 : 26);
    const std::size_t nameAt = i + (central ? 46 : 30);
    if (le(&zip[lengthAt], 2) != name.size() || nameAt + name.size() > zip.size()) continue;
    if (std::memcmp(&zip[nameAt], name.data(), name.size()) == 0)
      found.push_back({i, nameAt, central});
  }
  // One local header and one central record. Two entries sharing the name, or a name changed in
  // one header only, end up here.
  if (found.size() != 2) throw std::logic_error("fixture: entry headers not found");
  return found;
}

std::pair<std::size_t, int> placeOf(Field field, bool central) {
  // A central record has an extra two-byte version field near its start: the CRC at 14 in a local
  // header is at 16 there.
  const std::size_t shift = central ? 2 : 0;
  switch (field) {
    case Field::Flags:
      return {6 + shift, 2};
    case Field::Method:
      return {8 + shift, 2};
    case Field::Crc:
      return {14 + shift, 4};
    case Field::CompressedSize:
      return {18 + shift, 4};
    case Field::Size:
      return {22 + shift, 4};
  }
  return {0, 0};
}

}  // namespace

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> makeZip(const std::vector<FixtureEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to the source; this extra one keeps the buffer
  // alive for reading the result.
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("fixture: zip_open_from_source");
  for (const FixtureEntry& e : entries) {
    // The final 0 leaves the bytes owned by the caller. libzip reads them in zip_close, so they
    // must live until then.
    zip_source_t* data = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.c_str(), data, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("fixture: zip_file_add " + e.name);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                             e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("fixture: zip_close");
  zip_stat_t st;
  zip_stat_init(&st);
  zip_source_stat(buffer, &st);
  std::vector<std::uint8_t> out(st.size);
  zip_source_open(buffer);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

void patchField(std::vector<std::uint8_t>& zip, std::string_view name, Field field,
                std::uint32_t value) {
  for (const Header& h : headersOf(zip, name)) {
    const auto [offset, width] = placeOf(field, h.central);
    // Low byte first: 300 << 20 is 0x12C00000 and is written as 00 00 C0 12. Two-byte fields drop
    // the upper half of the value.
    for (int b = 0; b < width; ++b)
      zip[h.at + offset + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
}

std::uint32_t readField(const std::vector<std::uint8_t>& zip, std::string_view name, Field field) {
  // Local headers come before the central directory, so the first match is the local one.
  const Header h = headersOf(zip, name).front();
  const auto [offset, width] = placeOf(field, h.central);
  return le(&zip[h.at + offset], width);
}

std::vector<std::uint8_t> withZip64End(std::vector<std::uint8_t> zip, std::uint64_t entries) {
  if (zip.size() < 22 || le(&zip[zip.size() - 22], 4) != 0x06054b50) {
    throw std::logic_error("fixture: end record not at the end");
  }
  const std::size_t end = zip.size() - 22;
  const std::uint64_t count = le(&zip[end + 10], 2);
  const std::uint64_t directoryBytes = le(&zip[end + 12], 4);
  const std::uint64_t directoryOffset = le(&zip[end + 16], 4);
  // Cutting off just the end record leaves the directory in place, so the offset read above stays
  // valid.
  zip.resize(end);
  auto put = [&zip](std::uint64_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) zip.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  };
  put(0x06064b50, 4);  // 64-bit end record
  // Counts the bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
  put(44, 8);
  put(45, 2);
  put(45, 2);
  put(0, 4);
  put(0, 4);
  put(entries ? entries : count, 8);
  put(entries ? entries : count, 8);
  put(directoryBytes, 8);
  put(directoryOffset, 8);
  put(0x07064b50, 4);  // its locator
  put(0, 4);
  // The 64-bit record starts where the classic one was cut off.
  put(end, 8);
  put(1, 4);
  put(0x06054b50, 4);  // the classic end record, saturated
  put(0, 2);
  put(0, 2);
  put(0xFFFF, 2);
  put(0xFFFF, 2);
  put(0xFFFFFFFF, 4);
  put(0xFFFFFFFF, 4);
  put(0, 2);
  return zip;
}

void renameRaw(std::vector<std::uint8_t>& zip, std::string_view from, std::string_view to,
               bool localOnly) {
  // Another length would shift the data and make the stored offsets and name lengths wrong.
  if (from.size() != to.size()) throw std::logic_error("fixture: names differ in length");
  for (const Header& h : headersOf(zip, from)) {
    if (!localOnly || !h.central) std::memcpy(&zip[h.nameAt], to.data(), to.size());
  }
}

}  // namespace engine::test
