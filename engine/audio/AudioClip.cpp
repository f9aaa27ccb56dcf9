/*
 * Builds clips and refuses formats or sample counts that would make the frame arithmetic
 * meaningless. create() and empty() both go through the constructor, so its checks hold for each
 * clip.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples,
                     std::int64_t firstFrame)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      firstFrame_(firstFrame),
      samples_(std::move(samples)) {
  // The checks read the members, since the name and sample parameters have been moved from.
  if (firstFrame_ < 0)
    throw std::invalid_argument(cat("audio clip '", name_, "': first frame ", firstFrame_));
  if (channels_ <= 0 || frequency_ <= 0) {
    throw std::invalid_argument(cat("audio clip '", name_, "': bad format ", channels_,
                                    " channels at ", frequency_, " Hz"));
  }
  // Must follow the channel check, or zero channels would divide by zero. With 2 channels, 7
  // samples are refused.
  if (samples_.size() % static_cast<std::size_t>(channels_) != 0) {
    throw std::invalid_argument(cat("audio clip '", name_, "': ", samples_.size(),
                                    " samples are not whole frames of ", channels_, " channels"));
  }
}

std::shared_ptr<const AudioClip> AudioClip::create(std::string name, int channels, int frequency,
                                                   std::vector<float> samples,
                                                   std::int64_t firstFrame) {
  return std::make_shared<const AudioClip>(std::move(name), channels, frequency, std::move(samples),
                                           firstFrame);
}

std::shared_ptr<const AudioClip> AudioClip::empty(std::string name, int channels, int frequency) {
  // No samples count as zero whole frames, but a bad format still throws.
  return create(std::move(name), channels, frequency, {});
}

}  // namespace engine
