/*
 * Keeps the process's chosen platform, falls back to SDL until one is set, and supplies a platform
 * without input or sound.
 */
#include "engine/platform/Platform.h"

#include "engine/audio/AudioOutput.h"

namespace engine {

namespace {

class NullPlatform final : public Platform {
 public:
  bool pollEvents(const WindowInputHandler&, int) override { return true; }
  void startTextInput() override {}
  std::unique_ptr<AudioOutput> openAudioDevice(AudioMixer&) override { return nullptr; }
};

Platform* gPlatform = nullptr;

}  // namespace

Platform& nullPlatform() {
  static NullPlatform p;
  return p;
}

Platform& platform() { return gPlatform ? *gPlatform : sdlPlatform(); }

// Only the address is kept, so p must outlive later platform() calls.
void setPlatform(Platform& p) { gPlatform = &p; }

}  // namespace engine
