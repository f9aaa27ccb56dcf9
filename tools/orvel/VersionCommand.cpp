// orvel --version: this build (version, git commit) and the libraries it runs with, as loaded at
// run time rather than as compiled against, since a bug report needs the ones that ran.
#include <iostream>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/media/MediaLibraries.h"
#include "engine/text/TextLibraries.h"

namespace orvel::cli {

extern const char* const kVersion;
extern const char* const kCommit;

int versionCommand() {
  std::cout << "orvel " << kVersion << " (commit " << kCommit << ")\n";
  const engine::MediaLibraryVersions media = engine::mediaLibraryVersions();
  std::cout << "FFmpeg " << media.ffmpeg << " (libavcodec " << media.libavcodec << ")\n";
  std::cout << "libx264 " << media.x264 << "\n";
  // The GL stack names itself only from a context; a machine without one still gets the rest.
  engine::log::setQuiet(true);
  try {
    auto gpu = engine::GpuContext::createHeadless({16, 16});
    std::cout << "OpenGL ES: " << gpu->info().version << " (" << gpu->info().renderer << ")\n";
  } catch (const std::exception& e) {
    std::cout << "OpenGL ES: no context (" << e.what() << ")\n";
  }
  engine::log::setQuiet(false);
  const engine::TextLibraryVersions text = engine::textLibraryVersions();
  std::cout << "FreeType " << text.freetype << ", HarfBuzz " << text.harfbuzz << ", FriBidi "
            << text.fribidi << "\n";
  return 0;
}

}  // namespace orvel::cli
