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
  if (!clip_ || clip_->heldFrames() == 0) return;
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
  const double frames =
      std::min(seconds * clip_->frequency(), static_cast<double>(clip_->frames()));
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
// clip channels are dropped and missing ones are silent. Frames before the part the clip holds
// are silent.
float AudioPlayer::sourceSample(std::int64_t frame, int outChannel, int outChannels) const {
  const std::int64_t held = frame - clip_->firstFrame();
  if (held < 0) return 0.0f;
  const int channels = clip_->channels();
  const float* at = clip_->samples().data() + held * channels;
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
  const std::int64_t first = clip_->firstFrame();
  const std::int64_t outFrames = static_cast<std::int64_t>(out.size()) / outChannels;
  std::int64_t done = 0;
  while (done < outFrames) {
    if (frame_ >= frames) {
      if (loop_ && frames > first) {
        frame_ = first + (frame_ - first) % (frames - first);
      } else {
        state_ = State::Stopped;
        rewindLocked();
        return;
      }
    }
    float* dst = out.data() + done * outChannels;
    if (clip_->frequency() == outRate && frame_ < first) {
      // Before the part the clip holds: silence, which the spectrum sees too.
      const std::int64_t n = std::min(outFrames - done, first - frame_);
      for (std::int64_t f = std::max<std::int64_t>(0, n - kHistoryFrames); f < n; ++f)
        pushHistoryLocked(0.0f);
      frame_ += n;
      done += n;
    } else if (clip_->frequency() == outRate) {
      const std::int64_t n = std::min(outFrames - done, frames - frame_);
      mixRunLocked(dst, n, outChannels);
      frame_ += n;
      done += n;
    } else {
      mixResampledLocked(dst, outChannels, outRate);
      ++done;
    }
  }
}

// n frames at the clip's own rate, starting at frame_, which stay inside the part it holds.
void AudioPlayer::mixRunLocked(float* dst, std::int64_t n, int outChannels) {
  const int channels = clip_->channels();
  const float* src = clip_->samples().data() + (frame_ - clip_->firstFrame()) * channels;
  const float gain = volume_;
  if (!mute_) {
    if (channels == outChannels) {
      const std::int64_t count = n * channels;
      for (std::int64_t i = 0; i < count; ++i) dst[i] += src[i] * gain;
    } else if (channels == 1) {
      for (std::int64_t f = 0; f < n; ++f) {
        const float v = src[f] * gain;
        for (int c = 0; c < outChannels; ++c) dst[f * outChannels + c] += v;
      }
    } else {
      for (std::int64_t f = 0; f < n; ++f) {
        for (int c = 0; c < outChannels; ++c) {
          dst[f * outChannels + c] += sourceSample(frame_ + f, c, outChannels) * gain;
        }
      }
    }
  }
  // Only the newest kHistoryFrames samples of the run can survive in the history.
  const std::int64_t keep = std::min<std::int64_t>(n, kHistoryFrames);
  for (std::int64_t f = n - keep; f < n; ++f) {
    pushHistoryLocked(sourceSample(frame_ + f, 0, outChannels) * gain);
  }
}

// One output frame of a clip at another rate, by linear interpolation between clip frames.
void AudioPlayer::mixResampledLocked(float* dst, int outChannels, int outRate) {
  const std::int64_t frames = clip_->frames();
  // The next frame wraps to the start when looping, and holds the last value otherwise.
  const std::int64_t next =
      frame_ + 1 < frames ? frame_ + 1 : (loop_ ? clip_->firstFrame() : frame_);
  const float t = static_cast<float>(fraction_);
  for (int c = 0; c < outChannels; ++c) {
    float s = sourceSample(frame_, c, outChannels);
    if (t > 0.0f) s += (sourceSample(next, c, outChannels) - s) * t;
    s *= volume_;
    if (c == 0) pushHistoryLocked(s);
    if (!mute_) dst[c] += s;
  }
  fraction_ += static_cast<double>(clip_->frequency()) / outRate;
  const double whole = std::floor(fraction_);
  frame_ += static_cast<std::int64_t>(whole);
  fraction_ -= whole;
}

void AudioPlayer::pushHistoryLocked(float sample) {
  history_[historyNext_] = sample;
  if (++historyNext_ == kHistoryFrames) historyNext_ = 0;
}

}  // namespace engine
