// The text libraries this process runs with, for a host's --version.
#pragma once

#include <string>

namespace engine {

struct TextLibraryVersions {
  std::string freetype;  // major.minor.patch of the loaded library
  std::string harfbuzz;
  std::string fribidi;
};
TextLibraryVersions textLibraryVersions();

}  // namespace engine
