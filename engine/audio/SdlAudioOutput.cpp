#include "engine/audio/SdlAudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

SdlAudioOutput::SdlAudioOutput(AudioMixer& mixer, int bufferFrames) : mixer_(mixer) {
  bufferFrames = std::clamp(bufferFrames, 512, 1024);
  std::string why;
  if (tryOpen(bufferFrames, why)) return;

  // SDL does not fall back by itself when no sound device opens: ask for the dummy driver for
  // this one initialisation, then drop the override so SDL_AUDIODRIVER counts again next time.
  log::warning(cat("audio output: no device (", why, "); using the dummy driver"));
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool opened = tryOpen(bufferFrames, why);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!opened)
    throw std::runtime_error(cat("audio output: even the dummy driver failed (", why, ")"));
  fallback_ = true;
}

bool SdlAudioOutput::tryOpen(int bufferFrames, std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = mixer_.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(mixer_.channels());
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = &SdlAudioOutput::pull;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware needs, so the mix keeps its rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "";
  bufferFrames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
  log::info(cat("audio output: ", driver_, " at ", mixer_.sampleRate(), " Hz, ", mixer_.channels(),
                " channels, ", bufferFrames_, " frames per buffer"));
  return true;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closing waits for a running callback, so the mixer is not touched after this.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::setPaused(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void SdlAudioOutput::pull(void* self, std::uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(float);
  output->mixer_.render(std::span<float>(reinterpret_cast<float*>(stream), count));
}

}  // namespace engine
