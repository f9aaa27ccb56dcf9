// Joins a song's cut to a recording that has no sound: the video stream is copied as it is and
// the song, from the cut's start for exactly the video's length, is encoded as AAC beside it.
// This is what a host does with a recording made without sound before it saves it.
#pragma once

#include <filesystem>
#include <string>

#include "engine/record/RecordingResult.h"

namespace engine {

struct SoundTrackJoinJob {
  std::filesystem::path
      video;  // an MP4 (or MOV); its first video stream is copied, any sound dropped
  std::filesystem::path song;          // a local audio file, as the audio decoder accepts them
  double songStartSeconds = 0;         // where the cut starts in the song; >= 0
  std::filesystem::path output;        // the joined MP4; its folder must exist
  std::int64_t audioBitrate = 128000;  // bit/s
};

// Runs on the calling thread (a worker: it decodes and encodes the whole sound track) and never
// throws. The file is written under a temporary name of its own beside the output (see
// temporaryNameFor) and renamed only once complete; on failure nothing is left under either name
// and `error` says why. The sound track lasts as long as the video; a song that ends before that
// is followed by silence. The sound keeps the song's rate when AAC can encode it (else 48 kHz),
// in stereo (mono stays mono).
RecordingResult joinSoundTrack(const SoundTrackJoinJob& job) noexcept;

}  // namespace engine
