// What the media libraries say and which ones run: FFmpeg's log lines (and those of the encoders
// it drives: libx264's and the AAC encoder's statistics) go into the platform log at their own
// levels, and the versions loaded at run time are there for a host's --version.
#pragma once

#include <string>

namespace engine {

// From then on FFmpeg's lines obey log::setMinimumLevel: errors and warnings as such, the
// encoders' statistics and settings at info, FFmpeg's verbose and debug lines at debug (its trace
// level is dropped). Idempotent; call before the first file is opened or encoded.
void routeMediaLog();

struct MediaLibraryVersions {
  std::string ffmpeg;      // FFmpeg's release text, e.g. "5.1.6-0+deb12u1"
  std::string libavcodec;  // major.minor.micro of the loaded library
  std::string x264;        // "core N" of the libx264 this process loaded, or "not loaded"
};
MediaLibraryVersions mediaLibraryVersions();

}  // namespace engine
