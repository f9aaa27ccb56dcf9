// A sound player on a scene object: plays its clip into the world's AudioSystem with play,
// pause, stop, mute, loop, volume and position, and reads the spectrum of its own output for
// audio-reactive effects. Players run on sample time, not on the engine's time scale: a time
// scale of 0 freezes animations but not the song.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class AudioMixer;

class AudioSource : public Component {
 public:
  static constexpr std::size_t kSpectrumBins = AudioSpectrum::kBins;

  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  static void reflect(TypeBuilder<AudioSource>& b);

  // Document fields; the setters below keep the player in step, and changes made to the fields
  // directly reach the player before the frame's audio is produced.
  std::shared_ptr<AudioClipAsset> clip;
  bool playOnAwake = false;
  bool loop = false;
  bool mute = false;
  float volume = 1.0f;  // linear, clamped to [0, 1]

  // Replacing the clip stops the player and rewinds it.
  void setClip(std::shared_ptr<AudioClipAsset> c);
  void play();  // from the current position; 0 after stop or after a clip that ended
  void pause();
  void unPause();  // only a paused player resumes
  void stop();     // rewinds and clears the spectrum's samples
  bool isPlaying() const;
  bool isPaused() const;

  void setLoop(bool on);
  void setMute(bool on);  // a muted player keeps playing and keeps its spectrum live
  void setVolume(float v);

  // Position in the clip: seconds, or sample frames at the clip's own rate. Clamped to the clip.
  double time() const;
  void setTime(double seconds);
  std::int64_t timeSamples() const;
  void setTimeSamples(std::int64_t frames);

  // The magnitude spectrum of this source's own output (channel 0, 256-sample Hamming window;
  // see AudioSpectrum for the scale). Zeros while stopped, paused or without a system.
  void spectrum(std::span<float, kSpectrumBins> out);

  // The mixer's voice; null before the object first woke or without an AudioSystem.
  AudioPlayer* player() const { return player_.get(); }

  void awake() override;
  void onDisable() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  void syncSettings();
  void ensurePlayer();

  std::shared_ptr<AudioPlayer> player_;  // not copied: each copy gets its own voice
  std::weak_ptr<AudioMixer> mixer_;
  std::shared_ptr<AudioClipAsset> playerClip_;  // what the player was given
};

}  // namespace engine
