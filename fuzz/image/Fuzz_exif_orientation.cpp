// Any bytes as the EXIF block of a photo: the reader must stay inside them and answer 1..8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/image/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int orientation = engine::readExifOrientation({data, size});
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
