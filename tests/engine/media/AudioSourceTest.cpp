// Songs into clips, and players as components, headless: one frame of samples per frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "MediaFixtures.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/doc/AssetSource.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/MediaTypes.h"
#include "engine/scene/WorkerOperation.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The world is declared before the pump and the audio system because both are constructed from it.
// Members are destroyed in reverse order, so the two go away while the world still exists.
class AudioWorld : public ::testing::Test {
 protected:
  AudioWorld() : pump(world, true), audio(world) { registerMediaTypes(); }

  AudioSource* source(std::shared_ptr<AudioClipAsset> clip) {
    auto* s = world.createObject("Song")->addComponent<AudioSource>();
    s->setClip(std::move(clip));
    return s;
  }
  // A clip of `seconds` holding `value` in every sample.
  static std::shared_ptr<AudioClipAsset> constant(double seconds, float value, int rate = 44100) {
    // Frames count one sample per channel, so the stereo buffer needs twice as many values: 2.0 s
    // at 44100 gives 88200 frames and 176400 floats. The cast drops any fraction of a frame.
    auto frames = static_cast<std::size_t>(seconds * rate);
    return std::make_shared<AudioClipAsset>(
        AudioClip::create("constant", 2, rate, std::vector<float>(frames * 2, value)));
  }

  World world;
  OperationPump pump;
  AudioSystem audio;
};

TEST_F(AudioWorld, SongRequestDecodesOnAWorkerAndIsSeenDoneInTheNextFrame) {
  auto request = AudioClipRequest::get("file://" + mediatest::song(1.5));
  // The request may not report completion before a step, however quickly the worker decodes.
  EXPECT_FALSE(request->isDone());
  world.step();
  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(request->ok()) << request->error();
  // The decoded clip is expected in the audio system's output format, whatever format the song
  // file has.
  EXPECT_EQ(request->clip()->clip()->frequency(), audio.sampleRate());
  EXPECT_EQ(request->clip()->clip()->channels(), audio.channels());
  EXPECT_NEAR(request->clip()->lengthSeconds(), 1.5, 0.01);
  // The clip takes the file's name without folder and extension.
  EXPECT_EQ(request->clip()->name(), "tone-1.5s-44100");
}

TEST_F(AudioWorld, BadSongsGiveAClearErrorAndAnEmptyClip) {
  // The scratch folder is created but nothing is written to it, so this path fails at opening,
  // while the other two files exist and fail at decoding.
  const std::string missing = (mediatest::scratchDir("missing") / "gone.mp3").string();
  for (const std::string& path : {missing, mediatest::truncatedSong(), mediatest::notAudio()}) {
    SCOPED_TRACE(path);
    auto request = AudioClipRequest::get("file://" + path);
    world.step();
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(request->ok());
    EXPECT_NE(request->error().find(path), std::string::npos) << request->error();
    // Failure still yields a clip object, so callers can hand it to a source without a null check.
    // The assertion also guards the dereference that follows.
    ASSERT_TRUE(request->clip());
    EXPECT_TRUE(request->clip()->empty());
    // An empty clip is safe to play: it never starts.
    auto* s = source(request->clip());
    s->play();
    world.step();
    EXPECT_FALSE(s->isPlaying());
  }
  // A non-file address ends the same way: an error, and a clip that is present but empty.
  auto other = AudioClipRequest::get("http://example.invalid/song.mp3");
  world.step();
  EXPECT_FALSE(other->ok());
  EXPECT_TRUE(other->clip()->empty());
}

TEST_F(AudioWorld, ClipAssetsLoadFromAnAssetFolder) {
  fs::path dir = mediatest::scratchDir("assets");
  fs::copy_file(mediatest::song(1), dir / "beat.wav");
  fs::copy_file(mediatest::notAudio(), dir / "bad.mp3");
  DirectoryAssetSource assets(dir);
  auto clip = std::dynamic_pointer_cast<AudioClipAsset>(
      assets.load("beat.wav", AudioClipAsset::kAssetType));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "beat");
  EXPECT_NEAR(clip->lengthSeconds(), 1.0, 0.01);
  // Unlike a request, which carries its error, loading through an asset source throws when the
  // song cannot be decoded.
  EXPECT_THROW(assets.load("bad.mp3", AudioClipAsset::kAssetType), std::runtime_error);
}

TEST_F(AudioWorld, PlayersAdvanceExactlyOneFrameOfSamplesPerFrameWhateverTheTimeScale) {
  auto* s = source(constant(2.0, 0.25f));
  s->play();
  world.step();
  // One step is 1/30 s by default, which is 44100 / 30 = 1470 frames of sound.
  EXPECT_EQ(s->timeSamples(), 1470);
  // A time scale of 0 freezes scaled time, yet the nine further steps still add 9 * 1470 = 13230
  // frames, giving 14700.
  world.clock().setTimeScale(0);
  for (int i = 0; i < 9; ++i) world.step();
  EXPECT_EQ(s->timeSamples(), 14700);
  EXPECT_DOUBLE_EQ(s->time(), 14700.0 / 44100.0);
  EXPECT_EQ(audio.framesProduced(), 14700);
}

TEST_F(AudioWorld, PositionPauseStopAndLoopThroughTheComponent) {
  auto* s = source(constant(1.0, 0.25f));
  // The position can be set before playback begins and is kept by play(): 0.5 s is frame 22050.
  s->setTime(0.5);
  EXPECT_EQ(s->timeSamples(), 22050);
  s->play();
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_EQ(s->timeSamples(), 22050 + 3 * 1470);

  s->pause();
  world.step();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  // Pausing takes effect ahead of the step that follows it, so that step adds nothing to the
  // position.
  EXPECT_EQ(s->timeSamples(), 22050 + 3 * 1470);
  s->unPause();
  world.step();
  EXPECT_EQ(s->timeSamples(), 22050 + 4 * 1470);

  // 0.5 s + 30 frames of 1/30 s: past the end of a clip that does not loop.
  for (int i = 0; i < 26; ++i) world.step();
  // The position reached 22050 + 15 * 1470 = 44100, the clip's length, halfway through the 30
  // playing steps. A finished player stops and goes back to 0.
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->timeSamples(), 0);

  s->loop = true;  // a field written directly reaches the player before the audio stage
  // Only 100 frames remain, so a step of 1470 plays those and then 1370 from the start, with no
  // gap at the seam.
  s->setTimeSamples(44100 - 100);
  s->play();
  world.step();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->timeSamples(), 1470 - 100);

  // Stopping rewinds at once; no step is needed before the position reads 0.
  s->stop();
  EXPECT_EQ(s->timeSamples(), 0);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioWorld, SpectrumIsOfTheSourcesOwnOutputAndSurvivesMute) {
  auto* a = source(constant(2.0, 0.5f));
  auto* b = world.createObject("Other")->addComponent<AudioSource>();
  b->setClip(constant(2.0, -0.2f));
  b->setVolume(0.5f);
  a->setMute(true);
  a->play();
  b->play();
  world.step();
  std::array<float, AudioSource::kSpectrumBins> bins{};
  a->spectrum(bins);
  // A constant signal has no oscillation, so its level appears in bin 0 and the higher bins stay
  // near zero. Source a is muted but still reports 0.5.
  EXPECT_NEAR(bins[0], 0.5f, 1e-4);
  EXPECT_NEAR(bins[5], 0.0f, 1e-4);
  // Bins hold magnitudes, so the sign is lost: -0.2 at volume 0.5 reads as 0.1. The two sources
  // play together, and neither reading contains the other's sound.
  b->spectrum(bins);
  EXPECT_NEAR(bins[0], 0.1f, 1e-4);  // volume is part of what the source produces
  // The spectrum falls to exactly zero as soon as the source is paused, without another step.
  a->pause();
  a->spectrum(bins);
  EXPECT_EQ(bins[0], 0.0f);
}

TEST_F(AudioWorld, DisablingSilencesAndDestroyingReleasesTheVoice) {
  auto* s = source(constant(2.0, 0.5f));
  s->play();
  world.step();
  EXPECT_EQ(audio.mixer().playerCount(), 1u);
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->play();  // refused while disabled
  EXPECT_FALSE(s->isPlaying());
  // The component dies with its object, so s must not be used after this; the mixer's own count
  // shows that the voice is gone.
  world.destroy(&s->object());
  world.step();
  EXPECT_EQ(audio.mixer().playerCount(), 0u);
}

TEST(AudioSystemTest, OutputFormatIsReadableAndHeadlessPaceFollowsTheFixedStep) {
  World world;
  world.clock().setFixedStep(1.0 / 60.0);
  AudioSystem audio(world, {.sampleRate = 48000, .speakerMode = SpeakerMode::Mono});
  EXPECT_EQ(audio.sampleRate(), 48000);
  EXPECT_EQ(audio.speakerMode(), SpeakerMode::Mono);
  // The decode format is static and follows the audio system just constructed, so clips decoded
  // now match its rate and channel count.
  EXPECT_EQ(AudioClipAsset::decodeRate(), 48000);
  EXPECT_EQ(AudioClipAsset::decodeChannels(), 1);
  std::size_t seen = 0;
  // The listener receives samples, which equal frames here because the output is mono: 48000 / 60
  // = 800, then 48000 / 30 = 1600 after the fixed step changes, 2400 in total.
  audio.addFrameListener([&](std::span<const float> mix) { seen = mix.size(); });
  world.step();
  EXPECT_EQ(seen, 800u);
  world.clock().setFixedStep(1.0 / 30.0);
  world.step();
  EXPECT_EQ(seen, 1600u);
  EXPECT_EQ(audio.framesProduced(), 2400);
}

}  // namespace
