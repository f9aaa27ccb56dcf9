// The headless output: each engine frame renders exactly sampleRate / fps frames of the mix,
// carrying the remainder, so after k frames k * sampleRate / fps frames (rounded down) have
// been rendered at any rate and frame rate. Runs and exports repeat sample for sample.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

class NullAudioOutput final : public AudioOutput {
 public:
  // Frame rate as a fraction (30/1, 30000/1001); throws std::invalid_argument unless both are
  // positive. The mixer must outlive the output.
  NullAudioOutput(AudioMixer& mixer, int fpsNumerator, int fpsDenominator = 1);

  int sampleRate() const override { return mixer_.sampleRate(); }
  SpeakerMode speakerMode() const override { return mixer_.speakerMode(); }
  void advanceFrame() override;

  // The mix rendered by the last advanceFrame(), interleaved; valid until the next call. A
  // recorder takes the frame's sound from here.
  std::span<const float> lastFrame() const { return buffer_; }
  std::int64_t framesAdvanced() const { return engineFrames_; }
  std::int64_t samplesRendered() const { return samplesRendered_; }  // sample frames

 private:
  AudioMixer& mixer_;
  std::int64_t fpsNumerator_;
  std::int64_t fpsDenominator_;
  std::int64_t engineFrames_ = 0;
  std::int64_t samplesRendered_ = 0;
  std::vector<float> buffer_;
};

}  // namespace engine
