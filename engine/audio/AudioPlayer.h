// One voice of the mix: plays a clip with volume, mute and loop, and keeps the last samples it
// produced so the spectrum of its own output can be read. Players are made by an AudioMixer;
// control calls come from the main thread while the mix may run on the device's thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioMixer;

class AudioPlayer {
 public:
  // Samples of channel 0 kept for the spectrum.
  static constexpr std::size_t kHistoryFrames = 256;

  AudioPlayer() = default;
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Replacing the clip stops the player and rewinds it. A null clip plays nothing.
  void setClip(AudioClipPtr clip);
  AudioClipPtr clip() const;

  // Plays from the current position (0 after stop or after the end of a clip that does not
  // loop; wherever pause or setPosition left it otherwise).
  void play();
  // Holds the position; isPlaying() reads false until unpause() or play().
  void pause();
  // Resumes a paused player; does nothing to a stopped one.
  void unpause();
  // Stops, rewinds to 0 and forgets the recent samples, so the spectrum reads zeros.
  void stop();

  bool isPlaying() const;
  bool isPaused() const;

  // A muted player keeps playing and keeps its recent samples (its spectrum stays live); it only
  // adds nothing to the mix.
  void setMute(bool mute);
  bool mute() const;
  void setLoop(bool loop);
  bool loop() const;
  // Linear gain, clamped to [0, 1].
  void setVolume(float volume);
  float volume() const;

  // Position inside the clip, in seconds or in sample frames of the clip's own rate. Set values
  // are clamped to [0, clip length]; without a clip the position is 0.
  double position() const;
  void setPosition(double seconds);
  std::int64_t positionSamples() const;
  void setPositionSamples(std::int64_t frames);

  // The last kHistoryFrames channel-0 samples this player produced, oldest first, after volume
  // and before mute; zeros stand for samples not produced yet. Returns false (and writes zeros)
  // when the player is stopped or paused.
  bool recentSamples(std::span<float, kHistoryFrames> out) const;

 private:
  friend class AudioMixer;
  enum class State { Stopped, Playing, Paused };

  // Adds this player's output to out (interleaved, outChannels per frame, at outRate Hz).
  // Called by the mixer on whatever thread renders.
  void mixInto(std::span<float> out, int outChannels, int outRate);
  void mixRunLocked(float* dst, std::int64_t n, int outChannels);
  void mixResampledLocked(float* dst, int outChannels, int outRate);
  void pushHistoryLocked(float sample);
  void rewindLocked();
  void clearHistoryLocked();
  float sourceSample(std::int64_t frame, int outChannel, int outChannels) const;

  mutable std::mutex mutex_;
  AudioClipPtr clip_;
  State state_ = State::Stopped;
  bool mute_ = false;
  bool loop_ = false;
  float volume_ = 1.0f;
  std::int64_t frame_ = 0;  // clip frame the next sample comes from
  double fraction_ = 0.0;   // between frame_ and frame_ + 1 when the clip's rate differs
  std::array<float, kHistoryFrames> history_{};
  std::size_t historyNext_ = 0;  // ring index of the oldest sample
};

}  // namespace engine
