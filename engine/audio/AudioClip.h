// A decoded song or sound: interleaved float samples at one rate and channel count. A clip is
// built once (by the decoder or from samples) and then shared read-only between players, the
// audio callback thread and recorders, so it never changes after construction.
//
// A clip may hold only a part of its song (the cut a composition plays): samples()[0] is then
// the song's frame firstFrame(), and positions before it are silence. frames() and
// lengthSeconds() count from the song's start to the end of what is held, so players, timers and
// the spectrum keep the song's own times whichever part is held.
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
  // a whole number of frames. firstFrame (not negative) is the song frame samples[0] stands for.
  static std::shared_ptr<const AudioClip> create(std::string name, int channels, int frequency,
                                                 std::vector<float> samples,
                                                 std::int64_t firstFrame = 0);
  // A silent clip of no frames: what a caller uses when a song failed to decode.
  static std::shared_ptr<const AudioClip> empty(std::string name, int channels = 2,
                                                int frequency = 44100);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }  // Hz
  std::int64_t firstFrame() const { return firstFrame_; }
  std::int64_t heldFrames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  std::int64_t frames() const { return firstFrame_ + heldFrames(); }
  double lengthSeconds() const { return static_cast<double>(frames()) / frequency_; }
  // heldFrames() x channels values, from the song frame firstFrame().
  std::span<const float> samples() const { return samples_; }

  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples,
            std::int64_t firstFrame = 0);

 private:
  std::string name_;
  int channels_;
  int frequency_;
  std::int64_t firstFrame_;
  std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
