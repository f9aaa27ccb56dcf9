/*
 * Keeps a list of shared players and sums their output into a caller's float buffer. One mutex
 * guards the list and the frame count, so adding or removing a player waits for a render in
 * progress. Rendering takes each player's own lock inside that one; the reverse order could
 * deadlock.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine {

AudioMixer::AudioMixer(int sampleRate, SpeakerMode mode) : sampleRate_(sampleRate), mode_(mode) {
  if (sampleRate < 8000 || sampleRate > limits::kAudioMaxSampleRate) {
    throw std::invalid_argument(cat("audio mixer: unsupported sample rate ", sampleRate, " Hz"));
  }
  if (mode != SpeakerMode::Mono && mode != SpeakerMode::Stereo) {
    throw std::invalid_argument("audio mixer: unsupported speaker mode");
  }
}

std::shared_ptr<AudioPlayer> AudioMixer::createPlayer() {
  auto player = std::make_shared<AudioPlayer>();
  std::lock_guard lock(playersMutex_);
  players_.push_back(player);
  return player;
}

void AudioMixer::destroyPlayer(const std::shared_ptr<AudioPlayer>& player) {
  // Locals are destroyed in reverse order, so this must stay declared above the lock.
  std::shared_ptr<AudioPlayer> last;  // released outside the lock
  std::lock_guard lock(playersMutex_);
  const auto it = std::find(players_.begin(), players_.end(), player);
  if (it == players_.end()) return;
  last = std::move(*it);
  players_.erase(it);
}

std::size_t AudioMixer::playerCount() const {
  std::lock_guard lock(playersMutex_);
  return players_.size();
}

void AudioMixer::render(std::span<float> out) noexcept {
  // Players add to the buffer, so it must start at zero.
  std::fill(out.begin(), out.end(), 0.0f);
  const std::size_t perFrame = static_cast<std::size_t>(channels());
  // With stereo and 7 samples, whole covers 6 and the seventh stays zero.
  const std::span<float> whole = out.first(out.size() - out.size() % perFrame);
  {
    std::lock_guard lock(playersMutex_);
    for (const auto& player : players_) player->mixInto(whole, channels(), sampleRate_);
    framesRendered_ += static_cast<std::int64_t>(whole.size() / perFrame);
  }
  // Clamping waits for the full sum: two players at 0.8 give 1.6, cut to 1.0.
  for (float& s : whole) s = std::clamp(s, -1.0f, 1.0f);
}

std::int64_t AudioMixer::framesRendered() const {
  std::lock_guard lock(playersMutex_);
  return framesRendered_;
}

void AudioMixer::spectrum(const AudioPlayer& player, std::span<float, AudioSpectrum::kBins> out) {
  spectrum_.compute(player, out);
}

}  // namespace engine
