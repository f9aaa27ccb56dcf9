// Helpers shared by the fuzz targets: quiet logs, a scratch file per process, and the one way a
// target reports a broken property (abort, which libFuzzer and the replay both catch).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace fuzz {

// Log lines of refused input would flood the fuzzer's output; they are dropped.
inline void quietLogs() {
  static const bool done = [] {
    engine::log::setSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)done;
}

// A file of this process's own for parsers that read from a path; in shared memory when there
// is one, since a target writes it once an input.
inline std::filesystem::path scratchFile(const char* name) {
  std::filesystem::path dir =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  return dir / ("orvel-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

inline void writeFile(const std::filesystem::path& file, const std::uint8_t* data,
                      std::size_t size) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
