// Video on a scene object, headless: events on the main thread, seeking, texture and display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../video/VideoFixtures.h"
#include "Wait.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/MediaTypes.h"
#include "engine/media/VideoSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Register.h"
#include "engine/scene/WorkerOperation.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Receives the by-name events.
struct EventLog : Component {
  // Handlers append in call order, so comparing this vector also checks the order of the events.
  std::vector<std::string> calls;
  void ready() { calls.push_back("ready"); }
  void first() { calls.push_back("first"); }
  void started() { calls.push_back("started"); }
  void finished() { calls.push_back("finished"); }
  // The error text is kept behind "error:", which lets a test search the entry for the file's
  // path.
  void failed(const std::string& why) { calls.push_back("error:" + why); }
  // These strings are the keys by which a video source finds its handler; they must match the
  // names that source() stores in the on... fields.
  static void reflect(TypeBuilder<EventLog>& b) {
    b.method("ready", &EventLog::ready)
        .method("first", &EventLog::first)
        .method("started", &EventLog::started)
        .method("finished", &EventLog::finished)
        .method("failed", &EventLog::failed);
  }
};

// Fixture with a world that a test steps by hand. Events are recorded twice, by the typed handler
// in events and by name in log, so both routes can be compared.
class VideoWorld : public ::testing::Test {
 protected:
  VideoWorld() {
    registerMediaTypes();
    registerComponent<EventLog>("MediaTestEventLog");
  }

  // Wires both event routes before open(), so that nothing raised while opening is missed. Each
  // call makes a new object and points log at its fresh EventLog, while events is shared by all
  // calls, so a test that opens several sources must clear events itself.
  VideoSource* source(const std::string& path, bool autoPlay) {
    Object* o = world.createObject("Video");
    log = o->addComponent<EventLog>();
    auto* v = o->addComponent<VideoSource>();
    v->onReadyToPlay = "ready";
    v->onFirstFrameReady = "first";
    v->onStarted = "started";
    v->onFinished = "finished";
    v->onError = "failed";
    v->addEventHandler(
        [this](VideoSource&, VideoEventType t, const std::string&) { events.push_back(t); });
    v->open(path, autoPlay);
    return v;
  }
  // Waits on a condition instead of a fixed number of steps. The call is qualified because the
  // plain name would find this one-argument method.
  void stepUntil(const std::function<bool()>& done) {
    engine::test::stepUntil(done, [this] { world.step(); });
  }

  World world;
  EventLog* log = nullptr;
  std::vector<VideoEventType> events;
};

TEST_F(VideoWorld, EventsArriveInOrderAsCallbacksAndByName) {
  auto* v = source(videotest::square(), true);
  // The empty check comes first because back() on an empty vector is undefined.
  stepUntil([&] { return !events.empty() && events.back() == VideoEventType::FinishedPlaying; });
  EXPECT_EQ(events, (std::vector<VideoEventType>{
                        VideoEventType::ReadyToPlay, VideoEventType::FirstFrameReady,
                        VideoEventType::Started, VideoEventType::FinishedPlaying}));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"ready", "first", "started", "finished"}));
  EXPECT_FALSE(v->isPlaying());
  // At the end the time rests exactly on the duration, not on the start of the last frame.
  EXPECT_DOUBLE_EQ(v->currentTimeMs(), v->durationMs());
}

TEST_F(VideoWorld, SeeksLandOnTheFrameOfTheAskedTime) {
  auto* v = source(videotest::portrait(), false);
  stepUntil([&] { return v->isReady(); });
  ASSERT_TRUE(v->frame());
  EXPECT_EQ(videotest::frameIndex(*v->frame()), 0);
  // The times jump forwards and backwards. 33.4 lies just past a frame boundary: 33.4 x 30 / 1000
  // = 1.002, so frame 1; 2966.7 gives 89.001, so frame 89.
  for (double ms : {1000.0, 2500.0, 400.0, 33.4, 2966.7}) {
    SCOPED_TRACE(ms);
    v->seek(ms);
    world.step();
    ASSERT_TRUE(v->frame());
    EXPECT_EQ(videotest::frameIndex(*v->frame()), static_cast<int>(ms * 30 / 1000));
    // The reported time stays the one asked for and is not snapped to the frame's start: after
    // seeking to 33.4 it is 33.4, not 33.33.
    EXPECT_DOUBLE_EQ(v->currentTimeMs(), ms);
  }
  // Playing moves on from the seek by scaled frame time, one frame per 1/30 s step.
  v->seek(1000);
  // The seek aims at frame 1000 x 30 / 1000 = 30, and two steps later frame 31 is expected, not
  // 32, so just one of the two steps moves the picture on.
  v->play();
  world.step();
  world.step();
  EXPECT_EQ(videotest::frameIndex(*v->frame()), 31);
  // With a time scale of 0 the world still steps but scaled time stands still, so the frame must
  // not change.
  world.clock().setTimeScale(0);
  world.step();
  EXPECT_EQ(videotest::frameIndex(*v->frame()), 31);
}

TEST_F(VideoWorld, BrokenFilesRaiseOnlyAnErrorNamingTheFile) {
  for (const std::string& path :
       {std::string("/no/such/video.mp4"), videotest::garbage(), videotest::scrambled()}) {
    SCOPED_TRACE(path);
    // Needed because events outlives the loop's round; log needs no clearing, as source() replaces
    // it.
    events.clear();
    auto* v = source(path, true);
    stepUntil([&] { return v->hasFailed(); });
    // Extra steps after the failure give a second error or a late event the chance to show up.
    for (int i = 0; i < 5; ++i) world.step();
    ASSERT_EQ(events, std::vector<VideoEventType>{VideoEventType::Error});
    // Stops the test here if the log is empty, since calls[0] is read next.
    ASSERT_EQ(log->calls.size(), 1u);
    EXPECT_NE(log->calls[0].find(path), std::string::npos) << log->calls[0];
    EXPECT_EQ(v->frame(), nullptr);
    EXPECT_EQ(v->texture(), nullptr);
  }
}

TEST_F(VideoWorld, PictureIsUploadedOnlyWhenItChangesAndLaidOutByMode) {
  auto* v = source(videotest::portrait(), false);
  stepUntil([&] { return v->isReady(); });
  ASSERT_TRUE(v->texture());
  EXPECT_EQ(v->texture()->width(), 160);
  EXPECT_EQ(v->texture()->height(), 284);
  auto version = v->frameVersion();
  world.step();  // paused: same picture, no upload
  EXPECT_EQ(v->frameVersion(), version);
  v->seek(500);
  world.step();
  // Exactly one more: a seek to another picture counts as a single change.
  EXPECT_EQ(v->frameVersion(), version + 1);

  auto* surface = v->object().addComponent<VideoSurface>();
  v->object().transform().setRectSize({320, 284});
  surface->setModeByName("fit");
  // Fit takes the smaller scale, min(320/160, 284/284) = 1, so the picture stays 160 wide and is
  // centred at x = (320 - 160) / 2 = 80.
  EXPECT_EQ(surface->layout().draw, (VideoRect{80, 0, 160, 284}));
  surface->setModeByName("stretch");
  EXPECT_EQ(surface->layout().draw, (VideoRect{0, 0, 320, 284}));
  surface->setModeByName("fill-and-crop");
  EXPECT_EQ(surface->layout().draw, (VideoRect{0, 0, 320, 284}));
  // Filling takes the larger scale, 2, which makes the picture 320 x 568; the rect shows 284 of
  // those 568 rows, half the texture's height.
  EXPECT_NEAR(surface->layout().uv.height, 0.5f, 1e-3);
  EXPECT_THROW(surface->setModeByName("zoom"), std::invalid_argument);

  // Handed to a raw image on a child: texture, uv rect counted from the bottom, and the rect.
  auto* picture = world.createObject("Picture", &v->object())->addComponent<UiRawImage>();
  // The raw image takes over the layout at the next step, hence a step after each change of mode
  // below.
  surface->image = picture;
  surface->setModeByName("fit");
  world.step();
  EXPECT_EQ(picture->texture, v->texture());
  EXPECT_EQ(picture->uvRect, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(picture->transform().rectSize(), (Vec2{160, 284}));
  EXPECT_EQ(picture->transform().anchoredPosition(), (Vec2{80, 0}));
  surface->setModeByName("fill-and-crop");
  world.step();
  // Half the height is visible and the crop is centred, so it starts at (1 - 0.5) / 2 = 0.25; w
  // holds the height of the uv rect.
  EXPECT_NEAR(picture->uvRect.y, 0.25f, 1e-3);
  EXPECT_NEAR(picture->uvRect.w, 0.5f, 1e-3);
}

}  // namespace

namespace {

TEST(VideoSoundTest, TheFilesOwnSoundFollowsThePictureUnlessMuted) {
  registerMediaTypes();
  World world;
  OperationPump pump(world, true);
  AudioSystem audio(world);
  float loudest = 0;
  // Keeps the highest absolute sample since loudest was last set to 0, so a test can ask whether a
  // stretch of steps was silent.
  audio.addFrameListener([&](std::span<const float> mix) {
    for (float v : mix) loudest = std::max(loudest, std::abs(v));
  });
  auto* v = world.createObject("Video")->addComponent<VideoSource>();
  v->open(videotest::landscapeWithSound(), true);
  // Allows up to three steps for the player to appear and stops as soon as it does.
  for (int i = 0; i < 3 && !v->soundPlayer(); ++i) world.step();
  ASSERT_TRUE(v->soundPlayer());
  for (int i = 0; i < 10; ++i) world.step();
  EXPECT_TRUE(v->soundPlayer()->isPlaying());
  // The tolerance equals the offset, so the sound may lie anywhere from level with the picture to
  // two frames of 1/30 s ahead of it.
  EXPECT_NEAR(v->soundPlayer()->position(), v->currentTimeMs() / 1000.0 + 1.0 / 30,
              1.0 / 30 + 1e-6);
  EXPECT_GT(loudest, 0.01f);

  v->seek(1500);
  world.step();
  // The step that follows the seek also plays one frame of sound, so the position is 1.5 + 0.0333
  // s.
  EXPECT_NEAR(v->soundPlayer()->position(), 1.5 + 1.0 / 30, 1e-3);

  v->setMuted(true);
  world.step();
  // Reset after one muted step, so that the peak covers only a step that was muted from its start.
  loudest = 0;
  world.step();
  EXPECT_EQ(loudest, 0.0f);
  EXPECT_TRUE(v->soundPlayer()->mute());

  v->pause();
  world.step();
  EXPECT_FALSE(v->soundPlayer()->isPlaying());

  // A file without sound has no voice, and no error is raised for it.
  auto* silent = world.createObject("Silent")->addComponent<VideoSource>();
  silent->open(videotest::square(), true);
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_TRUE(silent->isReady());
  EXPECT_EQ(silent->soundPlayer(), nullptr);
  // The one player is that of the first video, which still counts although it is muted and paused.
  EXPECT_EQ(audio.mixer().playerCount(), 1u);
}

}  // namespace
