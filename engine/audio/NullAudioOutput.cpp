#include "engine/audio/NullAudioOutput.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

NullAudioOutput::NullAudioOutput(AudioMixer& mixer, int fpsNumerator, int fpsDenominator)
    : mixer_(mixer), fpsNumerator_(fpsNumerator), fpsDenominator_(fpsDenominator) {
  if (fpsNumerator <= 0 || fpsDenominator <= 0) {
    throw std::invalid_argument(
        cat("null audio output: bad frame rate ", fpsNumerator, "/", fpsDenominator));
  }
  // One frame holds at most ceil(rate / fps) samples; reserving that keeps frames allocation-free.
  const std::int64_t most =
      (mixer.sampleRate() * fpsDenominator_ + fpsNumerator_ - 1) / fpsNumerator_;
  buffer_.reserve(static_cast<std::size_t>(most * mixer.channels()));
}

void NullAudioOutput::advanceFrame() {
  ++engineFrames_;
  // Exact in integers: 64 bits hold years of frames at any supported rate.
  const std::int64_t target = engineFrames_ * mixer_.sampleRate() * fpsDenominator_ / fpsNumerator_;
  const std::int64_t frames = target - samplesRendered_;
  buffer_.resize(static_cast<std::size_t>(frames * mixer_.channels()));
  mixer_.render(buffer_);
  samplesRendered_ = target;
}

}  // namespace engine
