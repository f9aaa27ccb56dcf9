// Writes the fuzz target's seed inputs: small valid archives of the shapes bundles have, and the
// kept regression inputs decoded from hex text. Usage: fuzz_zip_reader_seeds OUT_DIR [HEX_DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/archive/ZipWriter.h"

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The stream is a temporary, so the file is flushed and closed when the statement ends; an
// existing file of that name is replaced.
void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Takes both letter cases and answers 0..15, or -1 for anything else, which the decoder in main
// uses to skip separators.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [HEX_DIR]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  try {
    {
      engine::ZipWriter w;
      w.addBytes("manifest.json", bytes(R"({"version":1,"main":"Theme","objects":["Theme"]})"));
      w.addBytes("Theme.json", bytes(R"({"objects":[{"name":"Theme","components":[]}]})"));
      // The hex escape stops at P, which is not a hex digit, so this entry is just the eight-byte
      // PNG signature.
      w.addBytes("images/a.png", bytes("\x89PNG\r\n\x1a\n"));
      save(out / "bundle.zip", w.toBytes());
    }
    {
      engine::ZipWriter w;
      w.addBytes("a.txt", bytes(std::string(600, 'a')));
      save(out / "one-deflated.zip", w.toBytes());
    }
    save(out / "empty.zip", engine::ZipWriter().toBytes());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (argc > 2 && std::filesystem::is_directory(argv[2])) {
    for (const auto& file : std::filesystem::directory_iterator(argv[2])) {
      if (file.path().extension() != ".hex") continue;
      std::ifstream in(file.path());
      std::vector<std::uint8_t> data;
      // Holds the first digit of a pair, or -1 between pairs. For "50 4b", 5 waits here, 0
      // completes 5 * 16 + 0 = 80, and the space is skipped. A digit left without a partner at the
      // end is dropped.
      int high = -1;
      for (char c; in.get(c);) {
        const int v = hexValue(c);
        if (v < 0) continue;  // spaces, newlines
        if (high < 0) {
          high = v;
        } else {
          data.push_back(static_cast<std::uint8_t>(high * 16 + v));
          high = -1;
        }
      }
      // Only the last extension goes, so x.zip.hex is saved as x.zip.
      save(out / file.path().stem(), data);
    }
  }
  return 0;
}
