#include "engine/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace engine {

using Lock = std::lock_guard<std::mutex>;

void AudioPlayer::setClip(AudioClipPtr clip) {
  Lock lock(mutex_);
  clip_ = std::move(clip);
  state_ = State::Stopped;
  rewindLocked();
  clearHistoryLocked();
}

AudioClipPtr AudioPlayer::clip() const {
  Lock lock(mutex_);
  return clip_;
}

void AudioPlayer::play() {
  Lock lock(mutex_);
  if (!clip_ || clip_->frames() == 0) return;
  if (frame_ >= clip_->frames()) rewindLocked();
  state_ = State::Playing;
}

void AudioPlayer::pause() {
  Lock lock(mutex_);
  if (state_ == State::Playing) state_ = State::Paused;
}

void AudioPlayer::unpause() {
  Lock lock(mutex_);
  if (state_ == State::Paused) state_ = State::Playing;
}

void AudioPlayer::stop() {
  Lock lock(mutex_);
  state_ = State::Stopped;
  rewindLocked();
  clearHistoryLocked();
}

bool AudioPlayer::isPlaying() const {
  Lock lock(mutex_);
  return state_ == State::Playing;
}

bool AudioPlayer::isPaused() const {
  Lock lock(mutex_);
  return state_ == State::Paused;
}

void AudioPlayer::setMute(bool mute) {
  Lock lock(mutex_);
  mute_ = mute;
}

bool AudioPlayer::mute() const {
  Lock lock(mutex_);
  return mute_;
}

void AudioPlayer::setLoop(bool loop) {
  Lock lock(mutex_);
  loop_ = loop;
}

bool AudioPlayer::loop() const {
  Lock lock(mutex_);
  return loop_;
}

void AudioPlayer::setVolume(float volume) {
  Lock lock(mutex_);
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float AudioPlayer::volume() const {
  Lock lock(mutex_);
  return volume_;
}

double AudioPlayer::position() const {
  Lock lock(mutex_);
  if (!clip_) return 0.0;
  return (static_cast<double>(frame_) + fraction_) / clip_->frequency();
}

void AudioPlayer::setPosition(double seconds) {
  Lock lock(mutex_);
  if (!clip_ || !(seconds > 0.0)) {
    rewindLocked();
    return;
  }
  const double frames = std::min(seconds * clip_->frequency(),
                                 static_cast<double>(clip_->frames()));
  // Seconds that name a whole frame (12.5 s at 44100 Hz) must land on it despite rounding.
  frame_ = static_cast<std::int64_t>(std::floor(frames + 1e-6));
  fraction_ = 0.0;
}

std::int64_t AudioPlayer::positionSamples() const {
  Lock lock(mutex_);
  return frame_;
}

void AudioPlayer::setPositionSamples(std::int64_t frames) {
  Lock lock(mutex_);
  frame_ = clip_ ? std::clamp<std::int64_t>(frames, 0, clip_->frames()) : 0;
  fraction_ = 0.0;
}

bool AudioPlayer::recentSamples(std::span<float, kHistoryFrames> out) const {
  Lock lock(mutex_);
  if (state_ != State::Playing) {
    std::fill(out.begin(), out.end(), 0.0f);
    return false;
  }
  const auto split = history_.begin() + static_cast<std::ptrdiff_t>(historyNext_);
  const auto older = std::copy(split, history_.end(), out.begin());
  std::copy(history_.begin(), split, older);
  return true;
}

void AudioPlayer::rewindLocked() {
  frame_ = 0;
  fraction_ = 0.0;
}

void AudioPlayer::clearHistoryLocked() {
  history_.fill(0.0f);
  historyNext_ = 0;
}

// Maps the clip's channels onto the output's: equal counts pass through, a mono clip feeds every
// output channel, a mono output takes the average of the clip's channels, and otherwise extra
// clip channels are dropped and missing ones are silent.
float AudioPlayer::sourceSample(std::int64_t frame, int outChannel, int outChannels) const {
  const int channels = clip_->channels();
  const float* at = clip_->samples().data() + frame * channels;
  if (channels == outChannels) return at[outChannel];
  if (channels == 1) return at[0];
  if (outChannels == 1) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += at[c];
    return sum / static_cast<float>(channels);
  }
  return outChannel < channels ? at[outChannel] : 0.0f;
}

void AudioPlayer::mixInto(std::span<float> out, int outChannels, int outRate) {
  Lock lock(mutex_);
  if (state_ != State::Playing || !clip_) return;
  const std::int64_t frames = clip_->frames();
  const std::size_t outFrames = out.size() / static_cast<std::size_t>(outChannels);
  const bool sameRate = clip_->frequency() == outRate;
  const double step = static_cast<double>(clip_->frequency()) / outRate;

  for (std::size_t i = 0; i < outFrames; ++i) {
    if (frame_ >= frames) {
      if (loop_ && frames > 0) {
        frame_ -= frames;
        if (frame_ >= frames) frame_ = 0;
      } else {
        state_ = State::Stopped;
        rewindLocked();
        return;
      }
    }
    float* dst = out.data() + i * static_cast<std::size_t>(outChannels);
    float first = 0.0f;
    for (int c = 0; c < outChannels; ++c) {
      float s = sourceSample(frame_, c, outChannels);
      if (!sameRate && fraction_ > 0.0) {
        // The next frame wraps to the start when looping, and holds the last value otherwise.
        const std::int64_t next = frame_ + 1 < frames ? frame_ + 1 : (loop_ ? 0 : frame_);
        const float t = static_cast<float>(fraction_);
        s += (sourceSample(next, c, outChannels) - s) * t;
      }
      s *= volume_;
      if (c == 0) first = s;
      if (!mute_) dst[c] += s;
    }
    history_[historyNext_] = first;
    historyNext_ = (historyNext_ + 1) % kHistoryFrames;
    if (sameRate) {
      ++frame_;
    } else {
      fraction_ += step;
      const double whole = std::floor(fraction_);
      frame_ += static_cast<std::int64_t>(whole);
      fraction_ -= whole;
    }
  }
}

}  // namespace engine
