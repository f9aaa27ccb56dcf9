/*
 * Passes the mix of each headless frame to the active recorder. The constructor checks that both
 * sides agree before registering with either, so a throw leaves nothing to undo. From then on the
 * audio system calls take() with each frame's samples, and detach() ends that.
 */
#include "engine/media/AudioInput.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/media/AudioSystem.h"
#include "engine/record/Mp4Recorder.h"

namespace engine {

AudioInput::AudioInput(MovieRecorder& recorder, AudioSystem& audio) {
  if (!recorder.clock() || !recorder.active_)
    throw std::logic_error("an audio input needs a recorder that is recording");
  const RecorderConfig& config = recorder.active_->config();
  if (config.channels <= 0)
    throw std::logic_error("an audio input needs a recorder with a sound track");
  if (config.sampleRate != audio.sampleRate())
    throw std::logic_error(cat("the recorder takes sound at ", config.sampleRate,
                               " Hz, the mix runs at ", audio.sampleRate(), " Hz"));
  if (audio.usesDevice())
    throw std::logic_error("the sound of a device output cannot be recorded; record headless");
  inChannels_ = audio.channels();
  outChannels_ = config.channels;
  // Equal counts pass through, and mono converts to or from any count; other pairs have no
  // conversion in take().
  if (inChannels_ != outChannels_ && inChannels_ != 1 && outChannels_ != 1)
    throw std::logic_error(cat("cannot record ", inChannels_, " channels as ", outChannels_));
  recorder_ = &recorder;
  audio_ = &audio;
  alive_ = audio.sharedMixer();
  recorder.attach(this);
  listener_ = audio.addFrameListener([this](std::span<const float> mix) { take(mix); });
}

AudioInput::~AudioInput() {
  if (recorder_) recorder_->detach(this);
  detach();
}

// May run more than once: clearing listener_ makes a repeat skip the removal. The audio_ pointer
// is used only while the mixer is still alive, since it would dangle once the system is gone.
void AudioInput::detach() {
  recorder_ = nullptr;
  if (listener_ && audio_ && !alive_.expired()) audio_->removeFrameListener(listener_);
  listener_ = 0;
}

void AudioInput::take(std::span<const float> mix) {
  if (!recorder_ || !recorder_->active_) return;
  RecordingClock* clock = recorder_->clock();
  // Samples mixed during a pause are dropped, not queued, so they add no length to the sound
  // track.
  if (!clock || clock->paused()) return;
  // Interleaved samples to frames: 1470 floats in stereo are 735 frames.
  std::size_t frames = mix.size() / static_cast<std::size_t>(inChannels_);
  if (frames == 0) return;
  const float* data = mix.data();
  if (inChannels_ != outChannels_) {
    // Sized for the output channels; assign() reuses the buffer's capacity from frame to frame.
    converted_.assign(frames * static_cast<std::size_t>(outChannels_), 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
      if (inChannels_ == 1) {
        for (int c = 0; c < outChannels_; ++c) converted_[f * outChannels_ + c] = mix[f];
      } else {
        float sum = 0;
        for (int c = 0; c < inChannels_; ++c) sum += mix[f * inChannels_ + c];
        // Here the output is mono, so f indexes it directly. Averaging keeps the level in range:
        // 0.6 and 0.2 give 0.4.
        converted_[f] = sum / static_cast<float>(inChannels_);
      }
    }
    data = converted_.data();
  }
  recorder_->active_->pushAudio(data, frames);
}

}  // namespace engine
