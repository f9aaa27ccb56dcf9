// Turns a song or a video's sound track into an AudioClip at the mix's rate and channel count.
// Media files come from users, so every file is treated as hostile: only local files are opened,
// only audio container formats are probed, and length and channels are bounded before decoding.
#pragma once

#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

struct AudioDecodeResult {
  AudioClipPtr clip;  // null when decoding failed
  std::string error;  // why, for the log; empty on success
  bool ok() const { return clip != nullptr; }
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
  AudioDecodeResult decodeFile(const std::string& path) const noexcept;

 private:
  int outputRate_;
  int outputChannels_;
};

}  // namespace engine
