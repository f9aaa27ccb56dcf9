// The sound side of a recording: takes the samples the world's mix produced each frame while
// the recording's clock runs and hands them to the recorder, so sound and pictures start
// together and stay together across pauses. Headless only: with a device the mix is pulled by
// the sound card's thread and is not taken.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/media/MovieRecorder.h"

namespace engine {

class AudioMixer;
class AudioSystem;

class AudioInput final : public RecordingInput {
 public:
  // The recorder must be recording with channels > 0 at the system's sample rate; throws
  // std::logic_error otherwise. Mono and stereo are converted to the recorder's channels.
  AudioInput(MovieRecorder& recorder, AudioSystem& audio);
  ~AudioInput() override;
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  void flush() override {}
  void detach() override;
  bool attached() const { return recorder_ != nullptr; }

 private:
  void take(std::span<const float> mix);

  MovieRecorder* recorder_ = nullptr;
  AudioSystem* audio_ = nullptr;
  std::weak_ptr<AudioMixer> alive_;  // expires with the system, which may go first
  int listener_ = 0;
  int inChannels_ = 0;
  int outChannels_ = 0;
  std::vector<float> converted_;
};

}  // namespace engine
