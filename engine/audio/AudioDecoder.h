// Turns a song or a video's sound track into an AudioClip at the mix's rate and channel count.
// Media files come from users, so every file is treated as hostile: only local files are opened,
// only audio container formats are probed, and length and channels are bounded before decoding.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// The part of a song a caller keeps, in seconds of the song: the whole song by default.
struct AudioRange {
  double start = 0;
  double end = std::numeric_limits<double>::infinity();
};

struct AudioDecodeResult {
  AudioClipPtr clip;  // null when decoding failed
  std::string error;  // why, for the log; empty on success
  bool ok() const { return clip != nullptr; }
};

struct AudioLengthResult {
  std::int64_t frames = 0;  // at the decoder's output rate
  std::string error;        // why not, for the log; empty on success
  bool ok() const { return error.empty(); }
};

class AudioDecoder {
 public:
  // outputRate in Hz (8000 ... limits::kAudioMaxSampleRate), outputChannels 1 ...
  // limits::kAudioMaxChannels; throws std::invalid_argument otherwise.
  AudioDecoder(int outputRate, int outputChannels);

  int outputRate() const { return outputRate_; }
  int outputChannels() const { return outputChannels_; }

  // Decodes the first audio stream of the file. Never throws; safe to call from several worker
  // threads at once. A file that is missing, not media, has no audio, is longer than
  // limits::kAudioMaxSeconds, has too many channels or ends before its declared length fails
  // with a message.
  //
  // With a range the clip holds only the song's frames from start to end (AudioClip's
  // firstFrame()), decoded exactly as in a decode of the whole file and dropped before and
  // after, so what is held is sample for sample the whole decode's; decoding stops once the
  // range's end is reached, so the length checks cover only what was read. A range that starts
  // at or after the song's end fails.
  AudioDecodeResult decodeFile(const std::string& path, AudioRange keep = {}) const noexcept;

  // Decodes the whole file with decodeFile's checks and keeps no samples: the song's exact
  // length, in a few kilobytes of memory however long the song is.
  AudioLengthResult measureFile(const std::string& path) const noexcept;

 private:
  int outputRate_;
  int outputChannels_;
};

}  // namespace engine
