// Packs zip archives (bundle files made from a designer's folder). The output depends only on
// the names and contents added: entries are sorted by name and carry one fixed timestamp and
// permission, so packing the same folder twice gives identical bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Names follow the reader's rules and are normalised the same way; an unsafe or duplicate
  // name, or an entry count or size the reader would refuse, throws ArchiveError at once.
  void addBytes(std::string_view name, std::vector<std::uint8_t> data);
  // The file is read when the archive is written.
  void addFile(std::string_view name, const std::filesystem::path& source);
  // Every regular file below folder, named by its path relative to folder with '/' separators.
  // Symbolic links are not followed (refused), so a bundle never packs files from elsewhere.
  void addFolder(const std::filesystem::path& folder);

  // Media that is compressed already (jpg, png, webp, heic, mp3, m4a, aac, ogg, mp4) is stored,
  // everything else deflated.
  static bool storesUncompressed(std::string_view name);

  std::vector<std::uint8_t> toBytes() const;
  // The archive is built in memory (as toBytes), written beside target under a temporary name,
  // flushed, then renamed over target: a reader of target sees the old archive or the whole new
  // one, never a part.
  void writeFile(const std::filesystem::path& target) const;

 private:
  struct Item {
    std::string name;
    std::vector<std::uint8_t> data;
    std::filesystem::path source;  // empty for bytes
    std::uint64_t size = 0;
  };
  void add(Item item);

  std::vector<Item> items_;
  std::set<std::string> keys_;  // names without a trailing '/', for duplicates
  std::uint64_t totalBytes_ = 0;
};

}  // namespace engine
