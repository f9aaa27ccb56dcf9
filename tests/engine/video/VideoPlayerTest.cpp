/*
 * Drives VideoPlayer with hand-fed time steps and checks its events, its clock and the frame
 * number read out of the picture. With default options one update after open is enough to get the
 * first picture, so those tests are exact to the frame. The last test turns waiting off and polls
 * against a deadline instead. Events pile up until drained, so tests drain before the stretch they
 * want to judge.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "VideoFixtures.h"
#include "engine/video/VideoPlayer.h"

namespace engine {
namespace {

// Empties the queue in order, so the next call sees only what was raised in between.
std::vector<std::string> drain(VideoPlayer& player) {
  std::vector<std::string> names;
  VideoEvent event;
  while (player.pollEvent(event)) names.emplace_back(videoEventName(event.type));
  return names;
}

using Names = std::vector<std::string>;

// No picture and a picture without a readable index both give -1, so comparing with a frame number
// checks for both.
int shownIndex(const VideoPlayer& player) {
  return player.frame() ? videotest::frameIndex(*player.frame()) : -1;
}

// The small addition keeps a clock that summed to 99.9999999 ms on frame 3 instead of 2. The clamp
// holds the last picture at the end: 3000 ms would be frame 90, but a 90-frame clip stops at 89.
int indexAt(double ms, int frames) {
  return std::clamp(static_cast<int>(std::floor(ms * videotest::kFps / 1000.0 + 1e-6)), 0,
                    frames - 1);
}

TEST(VideoPlayer, OpeningRaisesReadyThenFirstFrameAndWaitsForPlay) {
  VideoPlayer player;
  player.open(videotest::portrait());
  EXPECT_TRUE(player.isOpening());
  EXPECT_EQ(player.frame(), nullptr);
  player.update(1.0 / 30);
  EXPECT_EQ(drain(player), (Names{"ReadyToPlay", "FirstFrameReady"}));
  ASSERT_TRUE(player.isReady());
  EXPECT_EQ(player.info().width, 160);
  EXPECT_TRUE(player.frameChanged());
  EXPECT_EQ(shownIndex(player), 0);
  EXPECT_FALSE(player.isPlaying());

  player.update(1.0 / 30);  // paused: the clock and the picture stay
  EXPECT_TRUE(drain(player).empty());
  EXPECT_FALSE(player.frameChanged());
  EXPECT_EQ(player.currentTimeMs(), 0);

  // With a picture already showing, Started comes from play itself, without an update. The next
  // update moves the clock by 33.3 ms, which is frame 1.
  player.play();
  EXPECT_EQ(drain(player), (Names{"Started"}));
  player.update(1.0 / 30);
  EXPECT_EQ(shownIndex(player), 1);
}

// Asking through open and asking through play must act alike. Started comes after the first
// picture, and the update that brings it does not advance the clock, hence frame 0.
TEST(VideoPlayer, PlayAskedBeforeTheFirstFrameStartsWithIt) {
  for (bool autoPlay : {true, false}) {
    VideoPlayer player;
    player.open(videotest::square(), autoPlay);
    if (!autoPlay) player.play();
    EXPECT_TRUE(player.isPlaying());
    player.update(1.0 / 30);
    EXPECT_EQ(drain(player), (Names{"ReadyToPlay", "FirstFrameReady", "Started"}));
    EXPECT_EQ(shownIndex(player), 0);
  }
}

TEST(VideoPlayer, PlaybackFollowsTheEngineClockToTheEnd) {
  // At 30 Hz each update brings a new picture, at 60 Hz every second one does, and at 24 Hz some
  // are skipped: the fourth update is at 166.7 ms, which is frame 5, after frame 3 at 125 ms.
  for (double hz : {30.0, 60.0, 24.0}) {
    SCOPED_TRACE(hz);
    VideoPlayer player;
    player.open(videotest::portrait(), true);
    player.update(1.0 / hz);
    drain(player);
    int previous = shownIndex(player);
    std::vector<std::string> events;
    // The slowest way through 3000 ms is 180 updates at 60 Hz, so the limit of 200 only ends a run
    // that would never finish.
    for (int n = 1; n < 200 && player.isPlaying(); ++n) {
      player.update(1.0 / hz);
      for (auto& e : drain(player)) events.push_back(e);
      const int index = shownIndex(player);
      ASSERT_EQ(index, indexAt(player.currentTimeMs(), 90)) << "update " << n;
      // Comparing with n steps computed afresh catches drift in the player's clock. The last step
      // is cut to the clip's length.
      EXPECT_NEAR(player.currentTimeMs(), std::min(3000.0, n * 1000.0 / hz), 1e-6);
      EXPECT_EQ(player.frameChanged(), index != previous) << "update " << n;
      previous = index;
    }
    EXPECT_EQ(events, (Names{"FinishedPlaying"}));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTimeMs(), 3000);
    EXPECT_EQ(shownIndex(player), 89);

    // The first update after the restart shows frame 0 and leaves time where it is; advancing
    // already would give frame 1 at 30 Hz.
    player.play();  // after the end, play starts over
    player.update(1.0 / hz);
    EXPECT_EQ(drain(player), (Names{"Started"}));
    EXPECT_EQ(shownIndex(player), 0);
  }
}

TEST(VideoPlayer, SeekShowsThatTimeFirstThenPlaysOnFromIt) {
  VideoPlayer player;
  player.open(videotest::portrait());
  player.update(1.0 / 30);
  // The update after a seek shows the target without adding its own time step: 500 ms is frame 15,
  // and only the following update reaches 16.
  player.seek(500);
  player.play();
  player.update(1.0 / 30);
  EXPECT_EQ(player.currentTimeMs(), 500);
  EXPECT_EQ(shownIndex(player), 15);
  player.update(1.0 / 30);
  EXPECT_EQ(shownIndex(player), 16);

  // Frame 3 lies between keyframes, so going back means decoding forward again from an earlier
  // one.
  player.seek(100);  // backwards while playing
  player.update(1.0 / 30);
  EXPECT_EQ(shownIndex(player), 3);
  player.pause();
  // The picture follows a seek while paused too, and the end of the clip shows its last frame, 89.
  player.seek(99999);  // clamped
  player.update(1.0 / 30);
  EXPECT_EQ(player.currentTimeMs(), 3000);
  EXPECT_EQ(shownIndex(player), 89);
}

TEST(VideoPlayer, SeekBeforeOpeningFinishesIsKept) {
  VideoPlayer player;
  player.open(videotest::portrait());
  // The target is held until the file is open, so the first picture is that of 1000 ms, frame 30,
  // and not frame 0.
  player.seek(1000);
  player.update(1.0 / 30);
  EXPECT_EQ(shownIndex(player), 30);
}

TEST(VideoPlayer, LoopingWrapsWithoutFinishing) {
  VideoPlayer player;
  player.setLooping(true);
  player.open(videotest::square(), true);
  player.update(1.0 / 30);
  // The next update settles on 1900 ms. Six more add 200 ms, and 2100 wraps past the 2000 ms
  // length to 100 ms, frame 3.
  player.seek(1900);
  player.update(1.0 / 30);
  drain(player);
  for (int n = 0; n < 6; ++n) player.update(1.0 / 30);
  EXPECT_TRUE(drain(player).empty());
  EXPECT_TRUE(player.isPlaying());
  EXPECT_NEAR(player.currentTimeMs(), 100, 1e-6);
  EXPECT_EQ(shownIndex(player), 3);
}

TEST(VideoPlayer, BadFileRaisesOnlyAnErrorAndNoPicture) {
  // The files fail at different depths: no file, no container, an index that was cut off, and a
  // good index over pictures that do not decode. The last shows that ReadyToPlay is held back
  // until a picture has been decoded.
  const std::string files[] = {"/nonexistent/clip.mp4", videotest::garbage(),
                               videotest::truncated(false), videotest::scrambled()};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    VideoPlayer player;
    player.open(file, true);
    player.update(1.0 / 30);
    // A second update must not raise the error again.
    player.update(1.0 / 30);
    VideoEvent event;
    ASSERT_TRUE(player.pollEvent(event));
    EXPECT_EQ(event.type, VideoEventType::Error);
    EXPECT_NE(event.error.find(file), std::string::npos) << event.error;
    EXPECT_FALSE(player.pollEvent(event));
    EXPECT_TRUE(player.hasFailed());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.frame(), nullptr);
    EXPECT_EQ(player.error(), event.error);
  }
}

TEST(VideoPlayer, ReopeningReplacesTheVideoAndAnEmptyPathCloses) {
  VideoPlayer player;
  player.open(videotest::portrait(), true);
  player.update(1.0 / 30);
  // The events of this first clip are left undrained on purpose, so that the check after reopening
  // would see any that leaked through. Its autoplay must not carry over either.
  player.update(1.0 / 30);
  player.open(videotest::landscapeWithSound());  // events of the closed file are dropped
  EXPECT_EQ(player.frame(), nullptr);
  player.update(1.0 / 30);
  EXPECT_EQ(drain(player), (Names{"ReadyToPlay", "FirstFrameReady"}));
  EXPECT_EQ(player.frame()->width, 284);
  EXPECT_TRUE(player.info().hasAudio);
  EXPECT_FALSE(player.isPlaying());
  player.open("");
  EXPECT_FALSE(player.isReady());
  EXPECT_EQ(player.frame(), nullptr);
}

TEST(VideoPlayer, LiveModeNeverBlocksAndDeliversTheSameEvents) {
  VideoPlayer player({.waitForFrames = false});
  player.open(videotest::portrait(), true);
  Names events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (player.frame() == nullptr && std::chrono::steady_clock::now() < deadline) {
    // A zero step lets the player collect finished work while the clock stands still.
    player.update(0);
    for (auto& e : drain(player)) events.push_back(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(player.frame(), nullptr);
  EXPECT_EQ(events, (Names{"ReadyToPlay", "FirstFrameReady", "Started"}));
  // Playing on, a new picture may lag the clock but never runs ahead of it, also after a jump
  // back (until the picture for the jump arrives, the one before it stays).
  for (int n = 0; n < 40; ++n) {
    // From here the clock reaches at most 100 + 20 * 33.3 = 767 ms, which is why the last picture
    // must start before 1000 ms. Had the jump been ignored, 40 updates would have reached 1333 ms.
    if (n == 20) player.seek(100);
    player.update(1.0 / 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Only new pictures are compared with the clock: right after the jump back the old one is
    // still showing and may be ahead of it.
    if (player.frameChanged()) {
      EXPECT_LE(player.frame()->startMs, player.currentTimeMs() + 1e-6) << n;
    }
  }
  // The decoder may still be behind (a slow or loaded machine): with the clock held, the
  // picture for the time reached comes, and no later one.
  const auto caughtUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shownIndex(player) <= 0 && std::chrono::steady_clock::now() < caughtUp) {
    player.update(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LE(player.frame()->startMs, player.currentTimeMs() + 1e-6);
  EXPECT_LT(player.frame()->startMs, 1000);
  EXPECT_GT(shownIndex(player), 0);
}

}  // namespace
}  // namespace engine
