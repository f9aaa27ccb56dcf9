// One entry of an opened zip archive as the reader lists it, after validation.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct ZipEntry {
  std::string name;        // normalised: no "./" or empty components; directories end in '/'
  std::uint64_t size = 0;  // uncompressed bytes, as declared (reads enforce it)
  std::uint64_t compressedSize = 0;
  bool isDirectory = false;
};

}  // namespace engine
