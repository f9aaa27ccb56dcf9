// The request file of `orvel render`: read whole or refused with a message, never more. Every
// path of a request that is read is absolute.
#include <cstdint>
#include <stdexcept>

#include "RenderRequest.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLogs();
  static const auto file = fuzz::scratchFile("request.json");
  fuzz::writeFile(file, data, size);
  try {
    static const orvel::cli::RequestPlaces places{.catalogue = ORVEL_CONTENT_DIR, .aspect = {}};
    orvel::cli::RenderRequest r = orvel::cli::readRenderRequest(file.string(), places);
    for (const std::string& p : r.record.imagesPath)
      if (!std::filesystem::path(p).is_absolute())
        fuzz::broken("a request path was left relative: " + p);
    if (!r.record.SongPath.empty() && !std::filesystem::path(r.record.SongPath).is_absolute())
      fuzz::broken("the song path was left relative: " + r.record.SongPath);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
