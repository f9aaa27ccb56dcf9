// Owns the players and renders their sum at one rate and speaker mode. An output (the null one
// for headless runs, the device one in a window) decides when and how many frames are rendered;
// the mixer itself has no clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioSpectrum.h"

namespace engine {

enum class SpeakerMode { Mono = 1, Stereo = 2 };

class AudioMixer {
 public:
  // sampleRate in Hz (8000 ... limits::kAudioMaxSampleRate); throws std::invalid_argument
  // otherwise.
  AudioMixer(int sampleRate, SpeakerMode mode);

  int sampleRate() const { return sampleRate_; }
  SpeakerMode speakerMode() const { return mode_; }
  int channels() const { return static_cast<int>(mode_); }

  // The returned player is mixed until destroyPlayer; holding the pointer afterwards is safe but
  // the player is no longer heard.
  std::shared_ptr<AudioPlayer> createPlayer();
  void destroyPlayer(const std::shared_ptr<AudioPlayer>& player);
  std::size_t playerCount() const;

  // Overwrites out with the next out.size() / channels() frames of the mix, clamped to [-1, 1].
  // out.size() must be a multiple of channels(); a trailing partial frame is zeroed. Safe from
  // any thread, concurrently with player control; never throws.
  void render(std::span<float> out) noexcept;
  // Frames rendered since construction.
  std::int64_t framesRendered() const;

  // The magnitude spectrum of player's own output (see AudioSpectrum). Main thread only: it
  // shares one transform between calls.
  void spectrum(const AudioPlayer& player, std::span<float, AudioSpectrum::kBins> out);

 private:
  int sampleRate_;
  SpeakerMode mode_;
  mutable std::mutex playersMutex_;  // guards players_ and framesRendered_; taken before a player's
  std::vector<std::shared_ptr<AudioPlayer>> players_;
  std::int64_t framesRendered_ = 0;
  AudioSpectrum spectrum_;
};

}  // namespace engine
