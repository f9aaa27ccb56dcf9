/*
 * Checks how players and the mixer turn clips into samples: position, looping, pausing, muting,
 * channel mapping and rate conversion. Clips are mostly ramps whose sample values encode their
 * frame number, so a rendered block reveals which frames were used. Each test sets player state,
 * renders a chosen number of frames on its own thread, then compares both the samples and the
 * position left behind. A player's position moves only through such renders or an explicit call,
 * so the order of statements within a test matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {
namespace {

constexpr int kRate = 8000;

// A mono clip whose every sample tells which frame it is: sample i = (i + 1) / 1024, so the mix
// shows exactly which frames a player produced.
AudioClipPtr rampClip(int frames, int rate = kRate) {
  std::vector<float> s(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) s[i] = static_cast<float>(i + 1) / 1024.0f;
  return AudioClip::create("ramp", 1, rate, std::move(s));
}

// Must stay in step with rampClip. The + 1 keeps frame 0 from being zero, so it cannot be mistaken
// for silence.
float rampValue(std::int64_t frame) { return static_cast<float>(frame + 1) / 1024.0f; }

std::vector<float> render(AudioMixer& mixer, int frames) {
  // Prefilled with 99, which no clip here contains, so a sample that render leaves unwritten or
  // merely adds to shows up in the comparison.
  std::vector<float> out(static_cast<std::size_t>(frames * mixer.channels()), 99.0f);
  mixer.render(out);
  return out;
}

struct MonoMix : ::testing::Test {
  // Declared before player, whose initializer already uses the mixer.
  AudioMixer mixer{kRate, SpeakerMode::Mono};
  std::shared_ptr<AudioPlayer> player = mixer.createPlayer();
};

TEST_F(MonoMix, PlaysFromThePositionAndCountsIt) {
  player->setClip(rampClip(800));
  player->setPosition(0.05);  // frame 400
  EXPECT_EQ(player->positionSamples(), 400);
  player->play();
  const auto out = render(mixer, 100);
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(400 + i)) << i;
  EXPECT_EQ(player->positionSamples(), 500);
  EXPECT_DOUBLE_EQ(player->position(), 500.0 / kRate);

  player->setPositionSamples(10);
  EXPECT_FLOAT_EQ(render(mixer, 1)[0], rampValue(10));
  // Out-of-range positions are clamped, not rejected: 100000 becomes the clip's length of 800 and
  // -3 seconds becomes frame 0.
  player->setPositionSamples(100000);
  EXPECT_EQ(player->positionSamples(), 800);
  player->setPosition(-3.0);
  EXPECT_EQ(player->positionSamples(), 0);
}

TEST(AudioPlayer, SecondsThatNameAWholeFrameLandOnIt) {
  AudioPlayer player;
  // 43 seconds of silence, so the largest case, 42.0 seconds, lies within the clip and is not
  // clamped.
  player.setClip(AudioClip::create("long", 1, 44100, std::vector<float>(44100 * 43)));
  struct Case {
    double seconds;
    std::int64_t frame;
  };
  // 0.1 has no exact binary form, yet 0.1 s must give frame 4410 and not 4409. The last case is
  // half a frame and has to stay on frame 0.
  for (const Case c : {Case{12.5, 551250}, Case{0.1, 4410}, Case{29.5, 1300950},
                       Case{42.0, 1852200}, Case{1.0 / 44100 * 0.5, 0}}) {
    player.setPosition(c.seconds);
    EXPECT_EQ(player.positionSamples(), c.frame) << c.seconds;
  }
}

TEST_F(MonoMix, LoopWrapsAndTheEndStopsAndRewinds) {
  player->setClip(rampClip(100));
  player->setLoop(true);
  player->play();
  // 250 frames over a clip of 100 are two full passes and a half, all inside one render call,
  // which leaves the position at 50.
  auto out = render(mixer, 250);
  for (int i = 0; i < 250; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(i % 100)) << i;
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->positionSamples(), 50);

  player->setLoop(false);
  // Looping is switched off in mid-pass, so the remaining 50 frames still sound, the rest of the
  // block is silence, and the player stops and rewinds by itself.
  out = render(mixer, 100);
  for (int i = 0; i < 50; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(50 + i)) << i;
  for (int i = 50; i < 100; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->positionSamples(), 0);
}

TEST_F(MonoMix, PauseHoldsStopRewindsAndNeitherIsHeard) {
  player->setClip(rampClip(800));
  player->play();
  render(mixer, 10);

  player->pause();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->isPaused());
  // Rendering goes on while paused, but the block is silent and the position stays at 10.
  for (float s : render(mixer, 10)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(player->positionSamples(), 10);
  player->unpause();
  EXPECT_FLOAT_EQ(render(mixer, 1)[0], rampValue(10));

  player->pause();
  player->play();  // play after pause goes on from the held position
  EXPECT_FLOAT_EQ(render(mixer, 1)[0], rampValue(11));

  player->stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->positionSamples(), 0);
  player->unpause();  // a stopped player stays stopped
  EXPECT_FALSE(player->isPlaying());
  for (float s : render(mixer, 10)) ASSERT_EQ(s, 0.0f);
  player->play();
  EXPECT_FLOAT_EQ(render(mixer, 1)[0], rampValue(0));

  player->setClip(rampClip(50));  // a new clip stops and rewinds
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->positionSamples(), 0);
}

TEST_F(MonoMix, MuteSilencesTheMixButNotTheRecentSamples) {
  player->setClip(rampClip(800));
  player->setVolume(0.5f);
  player->play();
  auto out = render(mixer, 300);
  EXPECT_FLOAT_EQ(out[299], 0.5f * rampValue(299));

  player->setMute(true);
  out = render(mixer, 300);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(player->positionSamples(), 600);
  std::array<float, AudioPlayer::kHistoryFrames> recent{};
  ASSERT_TRUE(player->recentSamples(recent));
  // The player keeps its last 256 samples with volume applied but mute ignored. After 600 frames
  // recent[0] is frame 344 and the last entry is frame 599, each at half volume.
  for (std::size_t i = 0; i < recent.size(); ++i) {
    ASSERT_FLOAT_EQ(recent[i], 0.5f * rampValue(600 - 256 + static_cast<std::int64_t>(i))) << i;
  }
  player->stop();
  // After a stop the call returns false and also clears the buffer, so values from the earlier
  // call do not linger.
  EXPECT_FALSE(player->recentSamples(recent));
  for (float s : recent) ASSERT_EQ(s, 0.0f);
}

TEST(AudioMixer, SumsPlayersMapsChannelsAndClamps) {
  AudioMixer mixer(kRate, SpeakerMode::Stereo);
  auto mono = mixer.createPlayer();
  mono->setClip(rampClip(100));
  auto stereo = mixer.createPlayer();
  // Three interleaved frames, left then right. The last left sample, 0.999, is chosen so that
  // adding the ramp's 3/1024 passes 1.0 and has to clamp.
  stereo->setClip(AudioClip::create("lr", 2, kRate, {0.25f, -0.5f, 0.25f, -0.5f, 0.999f, 0.5f}));
  mono->play();
  stereo->play();

  // Output is interleaved as well, so out[4] is the left sample of frame 2 and out[6] the left
  // sample of frame 3.
  const auto out = render(mixer, 4);
  EXPECT_FLOAT_EQ(out[0], rampValue(0) + 0.25f);  // a mono clip feeds both speakers
  EXPECT_FLOAT_EQ(out[1], rampValue(0) - 0.5f);
  EXPECT_FLOAT_EQ(out[4], 1.0f);          // 0.999 + ramp clamps
  EXPECT_FLOAT_EQ(out[6], rampValue(3));  // the short clip ended
  EXPECT_FALSE(stereo->isPlaying());
  EXPECT_EQ(mixer.framesRendered(), 4);

  mixer.destroyPlayer(mono);
  EXPECT_EQ(mixer.playerCount(), 1u);
  for (float s : render(mixer, 4)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(mono->positionSamples(), 4);  // still usable, no longer mixed
}

TEST(AudioMixer, FoldsStereoToMonoAndFollowsAClipAtAnotherRate) {
  AudioMixer mixer(kRate, SpeakerMode::Mono);
  auto player = mixer.createPlayer();
  player->setClip(AudioClip::create("lr", 2, kRate, {0.25f, -0.75f}));
  player->play();
  // Folding averages the channels: (0.25 - 0.75) / 2 = -0.25.
  EXPECT_FLOAT_EQ(render(mixer, 1)[0], -0.25f);

  player->setClip(rampClip(1000, 2 * kRate));  // twice the mix rate: every other frame
  player->play();
  const auto out = render(mixer, 10);
  for (int i = 0; i < 10; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(2 * i)) << i;
  // The position counts clip frames, not mixed ones: ten output frames at a step of two move it by
  // 20, and seconds are taken at the clip's own rate.
  EXPECT_EQ(player->positionSamples(), 20);
  EXPECT_DOUBLE_EQ(player->position(), 20.0 / (2 * kRate));

  player->setClip(rampClip(1000, kRate / 2));  // half the rate: halfway values in between
  player->play();
  const auto slow = render(mixer, 4);
  EXPECT_FLOAT_EQ(slow[0], rampValue(0));
  // At half the rate each output frame advances half a clip frame, so odd outputs are the mean of
  // two neighbours.
  EXPECT_FLOAT_EQ(slow[1], (rampValue(0) + rampValue(1)) / 2);
  EXPECT_FLOAT_EQ(slow[2], rampValue(1));
}

// A clip holding frames 300 to 400 of its song (the ramp's values of those frames): song
// positions, silence before the held part, the end and the loop at the part's bounds.
TEST_F(MonoMix, AClipHoldingPartOfItsSongPlaysItAtTheSongsPositions) {
  std::vector<float> part(100);
  for (int i = 0; i < 100; ++i) part[i] = rampValue(300 + i);
  // The last argument is the song frame at which the samples begin. Length is measured from the
  // song's start, 300 + 100 = 400 frames, not from the held samples alone.
  player->setClip(AudioClip::create("cut", 1, kRate, part, 300));
  EXPECT_DOUBLE_EQ(player->clip()->lengthSeconds(), 400.0 / kRate);
  player->setPosition(280.0 / kRate);
  EXPECT_EQ(player->positionSamples(), 280);
  player->play();
  auto out = render(mixer, 60);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = 20; i < 60; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(280 + i)) << i;
  std::array<float, AudioPlayer::kHistoryFrames> recent{};
  ASSERT_TRUE(player->recentSamples(recent));
  // Of the 60 rendered frames the last 40 have sound, so the 41st from the end is song frame 299.
  // It reads zero because the silent lead-in is recorded in the history too.
  EXPECT_EQ(recent[recent.size() - 41], 0.0f);
  EXPECT_FLOAT_EQ(recent.back(), rampValue(339));

  player->setLoop(true);
  out = render(mixer, 80);  // 340 to 400, then from 300 again
  for (int i = 0; i < 60; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(340 + i)) << i;
  // The loop returns to the first held frame, not to song frame 0: at i = 60 the expected frame is
  // 240 + 60 = 300.
  for (int i = 60; i < 80; ++i) ASSERT_FLOAT_EQ(out[i], rampValue(240 + i)) << i;
  player->setLoop(false);
  // The loop left the player at frame 320, so 80 frames remain and a render of 100 runs past the
  // end.
  render(mixer, 100);
  EXPECT_FALSE(player->isPlaying());

  // At another rate (half the mix's) the part before the held frames is silent too.
  std::vector<float> slow(10);
  for (int i = 0; i < 10; ++i) slow[i] = rampValue(50 + i);
  player->setClip(AudioClip::create("slow cut", 1, kRate / 2, slow, 50));
  player->setPositionSamples(49);
  player->play();
  out = render(mixer, 4);
  EXPECT_EQ(out[0], 0.0f);
  // The second output falls at clip position 49.5, halfway between silent frame 49 and held frame
  // 50, hence half of that sample.
  EXPECT_FLOAT_EQ(out[1], rampValue(50) / 2);
  EXPECT_FLOAT_EQ(out[2], rampValue(50));
}

TEST(AudioMixer, AClipWithoutFramesNeverPlays) {
  AudioMixer mixer(kRate, SpeakerMode::Mono);
  auto player = mixer.createPlayer();
  // A clip with no frames has nothing to wrap around to, so play must refuse it even with looping
  // on. A player that was never given a clip behaves the same.
  player->setClip(AudioClip::empty("failed song"));
  player->setLoop(true);
  player->play();
  EXPECT_FALSE(player->isPlaying());
  for (float s : render(mixer, 10)) ASSERT_EQ(s, 0.0f);
  auto bare = mixer.createPlayer();
  bare->play();
  EXPECT_FALSE(bare->isPlaying());
  EXPECT_EQ(bare->position(), 0.0);
}

}  // namespace
}  // namespace engine
