// The outcome of one recording as its completion callback sees it.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

struct RecordingResult {
  bool ok = false;
  std::filesystem::path path;  // the final file when ok, the intended one otherwise
  std::string error;           // empty when ok
};

}  // namespace engine
