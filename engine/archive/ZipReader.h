// Reads zip archives that come from outside (bundle files from the catalogue or from theme
// designers). Opening validates the whole central directory against engine::limits and refuses
// unsafe names, so nothing that reaches a caller can escape a folder or inflate without bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive/ZipEntry.h"

namespace engine {

class ZipReader {
 public:
  // Both throw ArchiveError on any refusal; the message names the archive and the entry.
  // The file is kept open (not loaded) until the reader is destroyed.
  static ZipReader open(const std::filesystem::path& path);
  // label names the archive in error messages.
  static ZipReader fromBytes(std::vector<std::uint8_t> bytes, std::string label = "<memory>");

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // In central-directory order.
  const std::vector<ZipEntry>& entries() const;
  // Looks up a normalised name exactly as entries() lists it; nullptr when absent.
  const ZipEntry* find(std::string_view name) const;

  // The entry's whole data. Throws ArchiveError: NotFound, IsDirectory, SizeMismatch when the
  // data runs past or short of its declared size, CrcMismatch, Corrupt.
  // Thread-safe: reads from several threads are serialised on one lock (one libzip handle per
  // archive), so two reads of one archive never decompress at the same time. The reader must
  // outlive every read.
  std::vector<std::uint8_t> read(std::string_view name) const;

  struct State;  // opaque, defined beside the implementation

 private:
  explicit ZipReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
