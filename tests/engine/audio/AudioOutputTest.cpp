/*
 * Checks the two outputs that pull audio from a mixer. The null output is stepped by hand, so its
 * sample counts can be compared with exact arithmetic, while the SDL output pulls from a device
 * thread, so those tests poll with a deadline. SDL picks its driver from environment variables,
 * which a scoped helper sets before the output is built and restores after it is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/audio/SdlAudioOutput.h"

namespace engine {
namespace {

// A stereo clip counting frames on channel 0, so any rendered block shows where it came from.
AudioClipPtr countingClip(int rate, int frames) {
  std::vector<float> s;
  s.reserve(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    // Multiples of 1/4096 are exact in a float, so the value identifies a frame up to a wrap every
    // 4096 frames.
    s.push_back(static_cast<float>(i % 4096) / 4096.0f);
    s.push_back(0.0f);
  }
  return AudioClip::create("count", 2, rate, std::move(s));
}

TEST(NullAudioOutput, AdvancesExactlyOneFrameOfSamplesPerEngineFrame) {
  struct Case {
    int rate, fpsNum, fpsDen;
  };
  for (const Case c : {Case{44100, 30, 1}, Case{48000, 30, 1}, Case{48000, 30000, 1001},
                       Case{44100, 60, 1}, Case{22050, 24, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz at " << c.fpsNum << "/" << c.fpsDen);
    AudioMixer mixer(c.rate, SpeakerMode::Stereo);
    auto player = mixer.createPlayer();
    // Twenty seconds outlast the longest case, 300 frames at 24 per second or 12.5 seconds, so the
    // clip cannot end during the loop.
    const int clipFrames = c.rate * 20;
    player->setClip(countingClip(c.rate, clipFrames));
    player->play();
    NullAudioOutput output(mixer, c.fpsNum, c.fpsDen);
    EXPECT_EQ(output.sampleRate(), c.rate);
    EXPECT_EQ(output.speakerMode(), SpeakerMode::Stereo);

    // At 48000 Hz and 30000/1001 fps a frame lasts 1601.6 samples, so the floor is 1601 and each
    // block must hold 1601 or 1602.
    const std::int64_t perFrameFloor = std::int64_t(c.rate) * c.fpsDen / c.fpsNum;
    std::int64_t total = 0;
    for (int k = 1; k <= 300; ++k) {
      output.advanceFrame();
      const std::int64_t frames = static_cast<std::int64_t>(output.lastFrame().size() / 2);
      ASSERT_TRUE(frames == perFrameFloor || frames == perFrameFloor + 1) << "frame " << k;
      // The block continues the clip where the previous one stopped.
      ASSERT_FLOAT_EQ(output.lastFrame()[0], float(total % 4096) / 4096.0f) << "frame " << k;
      total += frames;
    }
    // Multiplying before dividing keeps the total free of per-frame rounding: 300 * 48000 * 1001 /
    // 30000 is exactly 480480. A drift of even one sample over the run fails here.
    const std::int64_t exact = std::int64_t(300) * c.rate * c.fpsDen / c.fpsNum;
    EXPECT_EQ(total, exact);
    EXPECT_EQ(output.samplesRendered(), exact);
    EXPECT_EQ(output.framesAdvanced(), 300);
    EXPECT_EQ(player->positionSamples(), exact);
    EXPECT_EQ(mixer.framesRendered(), exact);
  }
  AudioMixer mixer(44100, SpeakerMode::Mono);
  EXPECT_THROW(NullAudioOutput(mixer, 0, 1), std::invalid_argument);
  EXPECT_THROW(NullAudioOutput(mixer, 30, 0), std::invalid_argument);
}

TEST(NullAudioOutput, ThirtyFramesPerSecondIsExactAtBothCommonRates) {
  for (const int rate : {44100, 48000}) {
    AudioMixer mixer(rate, SpeakerMode::Mono);
    NullAudioOutput output(mixer, 30);
    for (int k = 0; k < 300; ++k) {
      output.advanceFrame();
      // Mono blocks hold one float per frame, 1470 at 44100 Hz and 1600 at 48000 Hz, with no
      // remainder to spread.
      ASSERT_EQ(output.lastFrame().size(), static_cast<std::size_t>(rate / 30));
    }
    EXPECT_EQ(output.samplesRendered(), rate * 10);
  }
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Only the name pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
    // empty optional means the variable was unset, so the destructor removes it instead of setting
    // it to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Polls every 5 ms and gives up after ten seconds, so a device that never pulls fails the test
// instead of hanging it. The condition runs on the calling thread and is tested before the
// deadline.
bool waitFor(auto condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(SdlAudioOutput, FallsBackToTheDummyDriverAndKeepsPulling) {
  // Declared before the output, so the variable is in place when SDL opens the device and is
  // restored only after the output has been destroyed.
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  AudioMixer mixer(48000, SpeakerMode::Mono);
  auto player = mixer.createPlayer();
  player->setClip(countingClip(48000, 48000));
  player->setLoop(true);
  player->play();

  // The request for 4096 frames is deliberately outside the range checked below: the buffer must
  // come out between 512 and 1024.
  SdlAudioOutput output(mixer, 4096);
  EXPECT_EQ(output.driverName(), "dummy");
  EXPECT_TRUE(output.usingFallback());
  EXPECT_EQ(output.sampleRate(), 48000);
  EXPECT_EQ(output.speakerMode(), SpeakerMode::Mono);
  EXPECT_GE(output.bufferFrames(), 512);
  EXPECT_LE(output.bufferFrames(), 1024);
  ASSERT_TRUE(waitFor([&] { return player->positionSamples() > 0; }));

  // Control from this thread while the device thread mixes: every call must stay consistent.
  const auto other = countingClip(48000, 1000);
  for (int i = 0; i < 2000; ++i) {
    player->setClip(i % 2 ? other : countingClip(48000, 100));
    // Positions reach 0.006 s, or frame 288, which is past the end of the 100-frame clip, so seeks
    // beyond the end also race with the mixing.
    player->setPosition(0.001 * (i % 7));
    player->play();
    if (i % 3 == 0) player->pause();
    // Adds and removes a player at once, changing the mixer's set of players while the device
    // thread may be rendering.
    if (i % 5 == 0) mixer.destroyPlayer(mixer.createPlayer());
  }
  player->stop();
}

TEST(SdlAudioOutput, TheDeviceReceivesTheMix) {
  const test::TempFolder folder;
  const auto file = folder / "device.raw";
  {
    // The inner block destroys the output, and only then the mixer it pulls from, before the file
    // is read back.
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv target("SDL_DISKAUDIOFILE", file.string());
    AudioMixer mixer(44100, SpeakerMode::Stereo);
    auto player = mixer.createPlayer();
    // 2000 floats are 1000 stereo frames. With the same value in both channels and looping on,
    // neither a channel swap nor the loop seam can alter a sample.
    player->setClip(AudioClip::create("constant", 2, 44100, std::vector<float>(2000, 0.25f)));
    player->setLoop(true);
    player->play();
    SdlAudioOutput output(mixer, 512);
    EXPECT_EQ(output.driverName(), "disk");
    EXPECT_FALSE(output.usingFallback());
    // 4096 stereo frames are the 8192 floats compared at the end.
    ASSERT_TRUE(waitFor([&] { return mixer.framesRendered() >= 4096; }));
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> written;
  // The raw file is read as native floats, and a short read at the end stops the loop.
  for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) written.push_back(s);
  // The device writes silence of its own while it is still paused, before the output starts it
  // (longer on a slow machine); from the first sound on, every sample is the mix.
  const auto first = std::find_if(written.begin(), written.end(), [](float s) { return s != 0; });
  // Also fails when no sound was written at all, because first is then the end and the distance is
  // 0.
  ASSERT_GE(written.end() - first, 4096 * 2);
  for (auto s = first; s != first + 4096 * 2; ++s) ASSERT_EQ(*s, 0.25f);
}

}  // namespace
}  // namespace engine
