// The sound of a window run comes from whatever platform the host chose: its device when it has
// one, the frame-driven output otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/media/AudioSystem.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Renders nothing and just counts frames. It holds references, so the mixer and the counter must
// both outlive it.
class CountingDevice final : public AudioOutput {
 public:
  CountingDevice(AudioMixer& mixer, int& frames) : mixer_(mixer), frames_(frames) {}
  int sampleRate() const override { return mixer_.sampleRate(); }
  SpeakerMode speakerMode() const override { return mixer_.speakerMode(); }
  void advanceFrame() override { ++frames_; }

 private:
  AudioMixer& mixer_;
  int& frames_;
};

// The frame count lives here and not in the device, because the device is handed over to the
// caller and the test still needs to read the count.
class DevicePlatform final : public Platform {
 public:
  bool pollEvents(const WindowInputHandler&, int) override { return true; }
  void startTextInput() override {}
  std::unique_ptr<AudioOutput> openAudioDevice(AudioMixer& mixer) override {
    ++opened;
    return std::make_unique<CountingDevice>(mixer, frames);
  }
  int opened = 0, frames = 0;
};

class PlatformSound : public ::testing::Test {
 protected:
  // The platform is a global choice, and a test may pick one that is local to its body, so the SDL
  // platform is put back after each test.
  ~PlatformSound() override { setPlatform(sdlPlatform()); }
};

TEST_F(PlatformSound, AWindowRunPlaysThroughThePlatformsDevice) {
  // Declared before the audio system and so destroyed after it; the opened device refers to its
  // counter.
  DevicePlatform device;
  setPlatform(device);
  World world;
  AudioSystem audio(world, {.device = true});
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_EQ(device.opened, 1);
  EXPECT_EQ(device.frames, 3);
  EXPECT_EQ(audio.framesProduced(), 0);  // nothing rendered by the frame-driven output
}

TEST_F(PlatformSound, APlatformWithoutADeviceKeepsTheSoundFrameDriven) {
  setPlatform(nullPlatform());
  World world;
  AudioSystem audio(world, {.device = true});
  const double step = world.clock().fixedStep();
  for (int i = 0; i < 30; ++i) world.step();
  // The total is rounded once over all 30 steps; with a step of 1/30 s and 48000 Hz it would be
  // 48000.
  EXPECT_EQ(audio.framesProduced(), std::llround(30 * step * audio.sampleRate()));
  EXPECT_TRUE(nullPlatform().pollEvents({}, 100));  // no window: never asked to close
}

}  // namespace
