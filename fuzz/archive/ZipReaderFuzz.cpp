// Feeds arbitrary bytes to the zip reader and reads every entry it accepts. The reader may refuse
// anything with ArchiveError; any other exception, a crash, a sanitizer report or an entry read
// back at another size than it lists is a bug.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const engine::ZipReader reader = engine::ZipReader::fromBytes({data, data + size}, "fuzz");
    for (const engine::ZipEntry& entry : reader.entries()) {
      if (reader.find(entry.name) != &entry) __builtin_trap();
      if (entry.isDirectory) continue;
      try {
        if (reader.read(entry.name).size() != entry.size) __builtin_trap();
      } catch (const engine::ArchiveError&) {
      }
    }
  } catch (const engine::ArchiveError&) {
  }
  return 0;
}
