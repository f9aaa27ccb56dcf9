// The device output for a live window: an SDL2 audio device pulls the mix on its own thread. On
// a machine without a usable sound device it falls back to SDL's "dummy" driver, which pulls at
// the same pace into nothing, so a window run behaves the same with or without speakers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioOutput.h"

namespace engine {

class SdlAudioOutput final : public AudioOutput {
 public:
  // Opens and starts the device at the mixer's rate and speaker mode (SDL converts if the
  // hardware differs). bufferFrames is clamped to 512 ... 1024. The driver is SDL's choice
  // (SDL_AUDIODRIVER picks one); when that fails the dummy driver is used and a warning logged,
  // which resets any SDL_HINT_AUDIODRIVER set in code to the environment's value.
  // Throws std::runtime_error only when even the dummy driver cannot open. The mixer must
  // outlive the output. Assumes this is the process's only user of SDL audio.
  explicit SdlAudioOutput(AudioMixer& mixer, int bufferFrames = 1024);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  int sampleRate() const override { return mixer_.sampleRate(); }
  SpeakerMode speakerMode() const override { return mixer_.speakerMode(); }
  // The device pulls the mix by itself; nothing to do per frame.
  void advanceFrame() override {}
  void setPaused(bool paused) override;

  const std::string& driverName() const { return driver_; }
  bool usingFallback() const { return fallback_; }
  int bufferFrames() const { return bufferFrames_; }  // as the device granted

 private:
  static void pull(void* self, std::uint8_t* stream, int bytes);
  bool tryOpen(int bufferFrames, std::string& why);

  AudioMixer& mixer_;
  std::uint32_t device_ = 0;
  std::string driver_;
  bool fallback_ = false;
  int bufferFrames_ = 0;
};

}  // namespace engine
