// The sound of one world: the mixer every audio source plays into and the output that consumes
// it. Headless, the mix advances by exactly one engine frame of samples in the audio stage, so
// a run (and its recording) repeats sample for sample; with a window the platform's sound device
// (engine/platform: SDL2 on desktops) pulls it.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace engine {

class World;
class NullAudioOutput;

struct AudioSystemOptions {
  int sampleRate = 44100;  // Hz, what clips are decoded to and the mix runs at
  SpeakerMode speakerMode = SpeakerMode::Stereo;
  // true: the platform's device pulls the mix (window runs; frame-driven where the platform has
  // no device); false: frame-driven, headless.
  bool device = false;
  // Headless pace as a fraction; 0 takes it from the world's fixed step, following changes.
  int fpsNumerator = 0;
  int fpsDenominator = 1;
};

// Main thread only. The world must outlive the system.
class AudioSystem {
 public:
  using FrameListener = std::function<void(std::span<const float> interleaved)>;

  explicit AudioSystem(World& world, AudioSystemOptions options = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The system most recently created and not yet destroyed.
  static AudioSystem* current();

  int sampleRate() const { return mixer_->sampleRate(); }
  SpeakerMode speakerMode() const { return mixer_->speakerMode(); }
  int channels() const { return mixer_->channels(); }
  bool usesDevice() const { return options_.device; }

  AudioMixer& mixer() { return *mixer_; }
  // Shared so that sources outliving the system can still release their players safely.
  const std::shared_ptr<AudioMixer>& sharedMixer() const { return mixer_; }

  // Headless only: called in the audio stage with the samples the frame produced (the whole
  // mix, interleaved, channels() per frame), valid during the call. Recordings take their
  // sound from here. With a device nothing is called.
  int addFrameListener(FrameListener listener);
  void removeFrameListener(int id);

  // The app went to the background (true) or came back: the device output stops pulling the
  // mix meanwhile; a headless output advances only with frames anyway.
  void setPaused(bool paused);

  // Sample frames the headless output has produced since the system was made (0 with a device).
  std::int64_t framesProduced() const;

 private:
  void advance();
  void makeNullOutput(double fixedStep);

  World& world_;
  AudioSystemOptions options_;
  std::shared_ptr<AudioMixer> mixer_;
  std::unique_ptr<AudioOutput> output_;
  NullAudioOutput* null_ = nullptr;  // output_ when headless
  double nullStep_ = 0;              // fixed step the headless output was made for
  std::int64_t producedBefore_ = 0;  // by earlier headless outputs (step changes)
  int hook_ = 0;
  struct Listener {
    int id;
    FrameListener fn;
  };
  std::vector<Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace engine
