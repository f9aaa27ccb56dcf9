// What a user's media file is, for the host's file checks and the `media info` command: kind,
// length, picture size and turn, sound format and frame rate. The file is checked the way the
// players would open it (same formats, same bounds), so a file this accepts is one they play.
#pragma once

#include <string>

namespace engine {

struct MediaFileInfo {
  std::string kind;            // "video" (has a picture) or "audio"
  double durationSeconds = 0;  // the picture's length for videos, the sound's for songs
  int width = 0;               // display size, after the turn; 0 for audio
  int height = 0;
  int rotation = 0;      // clockwise degrees the picture is turned for display
  double frameRate = 0;  // frames per second; 0 for audio or when not stated
  int channels = 0;      // of the first sound track; 0 without sound
  int sampleRate = 0;    // Hz, of the first sound track; 0 without sound
  std::string videoCodec;
  std::string audioCodec;
};

struct MediaProbeResult {
  MediaFileInfo info;
  std::string error;  // empty on success; otherwise names the file and the reason
  bool ok() const { return error.empty(); }
};

// Never throws. A missing, truncated, oversized or unsupported file fails with a message; a
// song is decoded once in full to find a cut-off end, keeping none of its samples.
MediaProbeResult probeMediaFile(const std::string& path) noexcept;

}  // namespace engine
