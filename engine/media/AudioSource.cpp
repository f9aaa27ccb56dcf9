/*
 * Drives one mixer player from the component's public fields. awake() obtains the player, and
 * syncSettings() then pushes the fields that differ, called by the setters, by play() and by each
 * lateUpdate(). The player belongs to the mixer's world of voices and the mixer is held weakly, so
 * the source can outlive the audio system. Without a player, the playback calls do nothing and the
 * queries return false or zero.
 */
#include "engine/media/AudioSource.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/media/AudioSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

// Copies settings only. playerClip_ must start empty too, or syncSettings() would take the copy's
// new player as already holding the clip.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      playOnAwake(other.playOnAwake),
      loop(other.loop),
      mute(other.mute),
      volume(other.volume) {}

AudioSource::~AudioSource() {
  // After onDestroy() player_ is null and this does nothing; it covers sources destroyed without
  // that call.
  if (auto m = mixer_.lock(); m && player_) m->destroyPlayer(player_);
}

void AudioSource::reflect(TypeBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .field("volume", &AudioSource::volume)
      .method("play", &AudioSource::play)
      .method("pause", &AudioSource::pause)
      .method("unPause", &AudioSource::unPause)
      .method("stop", &AudioSource::stop)
      .method("setLoop", &AudioSource::setLoop)
      .method("setMute", &AudioSource::setMute)
      .method("setVolume", &AudioSource::setVolume);
}

void AudioSource::ensurePlayer() {
  if (player_) return;
  AudioSystem* system = AudioSystem::current();
  if (!system) {
    log::warning(
        cat("AudioSource on '", object().name(), "': no audio system, the source stays silent"));
    return;
  }
  // Keep the mixer that made the player, because the player must be returned to that one even if
  // another system becomes current.
  mixer_ = system->sharedMixer();
  player_ = system->mixer().createPlayer();
}

void AudioSource::syncSettings() {
  if (!player_) return;
  // Compares asset pointers, so assigning the same asset again does not restart the song.
  // playerClip_ also keeps the old asset alive, so its address cannot be reused by a new one.
  if (playerClip_ != clip) {
    playerClip_ = clip;
    player_->setClip(clip ? clip->clip() : nullptr);
  }
  // Written back to the field: a volume of 1.5 reads as 1.0 after the sync.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (player_->loop() != loop) player_->setLoop(loop);
  if (player_->mute() != mute) player_->setMute(mute);
  if (player_->volume() != volume) player_->setVolume(volume);
}

void AudioSource::awake() {
  // The order matters: play() returns at once without a player.
  ensurePlayer();
  syncSettings();
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  // A disabled source is silent; enabling it again does not resume by itself.
  if (player_) player_->stop();
}

// Picks up fields that were changed directly, without a setter.
void AudioSource::lateUpdate() { syncSettings(); }

void AudioSource::onDestroy() {
  if (auto m = mixer_.lock(); m && player_) m->destroyPlayer(player_);
  player_.reset();
}

void AudioSource::setClip(std::shared_ptr<AudioClipAsset> c) {
  clip = std::move(c);
  syncSettings();
}

void AudioSource::play() {
  if (!player_) return;
  if (!isActiveAndEnabled()) {
    log::warning(cat("AudioSource on '", object().name(), "' cannot play while inactive"));
    return;
  }
  // A clip assigned to the field since the last sync must reach the player before it starts.
  syncSettings();
  player_->play();
}

void AudioSource::pause() {
  if (player_) player_->pause();
}
void AudioSource::unPause() {
  if (player_) player_->unpause();
}
void AudioSource::stop() {
  if (player_) player_->stop();
}
bool AudioSource::isPlaying() const { return player_ && player_->isPlaying(); }
bool AudioSource::isPaused() const { return player_ && player_->isPaused(); }

void AudioSource::setLoop(bool on) {
  loop = on;
  syncSettings();
}
void AudioSource::setMute(bool on) {
  mute = on;
  syncSettings();
}
void AudioSource::setVolume(float v) {
  volume = v;
  syncSettings();
}

double AudioSource::time() const { return player_ ? player_->position() : 0.0; }
void AudioSource::setTime(double seconds) {
  // Sync first: a pending clip change rewinds the player and would discard a position set before
  // it.
  syncSettings();
  if (player_) player_->setPosition(seconds);
}
std::int64_t AudioSource::timeSamples() const { return player_ ? player_->positionSamples() : 0; }
void AudioSource::setTimeSamples(std::int64_t frames) {
  syncSettings();
  if (player_) player_->setPositionSamples(frames);
}

void AudioSource::spectrum(std::span<float, kSpectrumBins> out) {
  // The lock also keeps the mixer alive for the duration of the call.
  auto m = mixer_.lock();
  if (!m || !player_) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  m->spectrum(*player_, out);
}

}  // namespace engine
