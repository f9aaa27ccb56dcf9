/*
 * Starts a FreeType instance just long enough to ask its version, and takes those of HarfBuzz and
 * FriBidi from strings that need no setup.
 */
#include "engine/text/TextLibraries.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb.h>

#include "engine/core/Log.h"

namespace engine {

TextLibraryVersions textLibraryVersions() {
  TextLibraryVersions v;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    v.freetype = cat(major, ".", minor, ".", patch);
    FT_Done_FreeType(library);
  } else {
    v.freetype = "could not be started";
  }
  v.harfbuzz = hb_version_string();
  // fribidi_version_info is a paragraph; its first line is "(GNU FriBidi) x.y.z".
  std::string info = fribidi_version_info;
  info = info.substr(0, info.find('\n'));
  // "(GNU FriBidi) 1.2.3" gives "1.2.3"; without a space, npos + 1 wraps to 0 and the whole line
  // stays.
  v.fribidi = info.substr(info.rfind(' ') + 1);
  return v;
}

}  // namespace engine
