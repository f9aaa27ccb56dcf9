// A decoded song or sound: interleaved float samples at one rate and channel count. A clip is
// built once (by the decoder or from samples) and then shared read-only between players, the
// audio callback thread and recorders, so it never changes after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // samples holds frames x channels values, interleaved, nominally in [-1, 1]. Throws
  // std::invalid_argument when channels or frequency are not positive or the sample count is not
  // a whole number of frames.
  static std::shared_ptr<const AudioClip> create(std::string name, int channels, int frequency,
                                                 std::vector<float> samples);
  // A silent clip of no frames: what a caller uses when a song failed to decode.
  static std::shared_ptr<const AudioClip> empty(std::string name, int channels = 2,
                                                int frequency = 44100);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }  // Hz
  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  double lengthSeconds() const { return static_cast<double>(frames()) / frequency_; }
  std::span<const float> samples() const { return samples_; }

  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

 private:
  std::string name_;
  int channels_;
  int frequency_;
  std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
