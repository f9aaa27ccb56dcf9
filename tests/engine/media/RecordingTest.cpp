// Recordings made headless by the component and its inputs, read back with ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "MediaFixtures.h"
#include "Wait.h"
#include "engine/core/Log.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/GpuContext.h"
#include "engine/media/AudioInput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MediaTypes.h"
#include "engine/media/MovieRecorder.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Receives the completion by name, as a scene's recording driver does.
struct SavedLog : Component {
  std::vector<std::string> paths;
  void saved(const std::string& path) { paths.push_back(path); }
  // Binding the method under a name is what lets the recorder's onComplete text find it.
  static void reflect(TypeBuilder<SavedLog>& b) { b.method("saved", &SavedLog::saved); }
};

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Pictures come from a headless GPU context and sound from the audio system, both driven by steps
// of one world. The recorder is owned by its object in that world; the fixture keeps only a plain
// pointer and the last result its handler received.
class RecordingWorld : public ::testing::Test {
 protected:
  RecordingWorld()
      : gpu(GpuContext::createHeadless({kWidth, kHeight})),
        renderer(*gpu),
        audio(world),
        dir(mediatest::scratchDir("rec")) {
    registerMediaTypes();
    recorder = world.createObject("Recorder")->addComponent<MovieRecorder>();
    recorder->width = kWidth;
    recorder->height = kHeight;
    recorder->folder = dir.string();
    recorder->addCompletionHandler([this](const RecordingResult& r) { result = r; });
  }

  // Pictures that change every frame, so the encoder cannot skip them.
  CameraInput::RenderFn drawing() {
    return [this](GpuRenderTarget& target) {
      renderer.setTarget(target);
      // The colour runs through 30 shades, one per frame: frame 15 gives red 0.5 and green 0.5.
      // Blue stays at 0.5.
      float v = static_cast<float>(world.frameCount() % 30) / 30.0f;
      renderer.clear({v, 1.0f - v, 0.5f, 1.0f});
    };
  }

  void playTone() {
    auto* s = world.createObject("Song")->addComponent<AudioSource>();
    // Four seconds of interleaved stereo, longer than the longest take of 45 frames or 1.5 s.
    // Dividing the index by two gives both channels of a frame the same sample.
    std::vector<float> samples(44100 * 2 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(
                              std::sin(2 * M_PI * 220.0 * static_cast<double>(i / 2) / 44100));
    s->setClip(
        std::make_shared<AudioClipAsset>(AudioClip::create("tone", 2, 44100, std::move(samples))));
    s->play();
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }

  // The wait must come before the probe, because the file has its final name only once the
  // recording is complete. The handler has run by the time the wait returns, with no further step
  // from here.
  nlohmann::json finish() {
    recorder->stopRecording();
    recorder->waitForCompletion();
    EXPECT_TRUE(result && result->ok) << (result ? result->error : "no completion");
    return mediatest::probe(recorder->outputPath());
  }

  World world;
  std::unique_ptr<GpuContext> gpu;
  GlRenderer renderer;
  AudioSystem audio;
  fs::path dir;
  MovieRecorder* recorder = nullptr;
  // Empty until a completion arrives. A test that records more than once has to reset it, or an
  // old result would pass for the new one.
  std::optional<RecordingResult> result;
};

TEST_F(RecordingWorld, PicturesAndSoundStartTogetherAtThirtyFramesASecond) {
  struct Case {
    int channels;
    int frames;
  };
  // Stereo, silent and mono takes differ in length too, so a length left over from the take before
  // would show.
  for (Case c : {Case{2, 45}, Case{0, 30}, Case{1, 20}}) {
    SCOPED_TRACE(c.channels);
    result.reset();
    recorder->channels = c.channels;
    recorder->fileName = "take" + std::to_string(c.channels) + ".mp4";
    if (c.channels) playTone();
    // Inputs are attached after the start because they throw on a recorder that is not recording.
    ASSERT_TRUE(recorder->startRecording());
    CameraInput camera(*recorder, drawing());
    // The sound input exists only when there is a track for it, since it refuses a recorder with 0
    // channels.
    std::optional<AudioInput> sound;
    if (c.channels) sound.emplace(*recorder, audio);
    steps(c.frames);
    nlohmann::json info = finish();
    const auto* video = mediatest::streamOf(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["width"], kWidth);
    EXPECT_EQ((*video)["height"], kHeight);
    EXPECT_EQ((*video)["r_frame_rate"], "30/1");
    // One step gives exactly one picture, so the count must match the number of steps.
    EXPECT_EQ(std::stoi((*video)["nb_read_frames"].get<std::string>()), c.frames);
    // One picture's time is allowed either way, and the extra 1e-6 absorbs rounding in ffprobe's
    // decimal text.
    EXPECT_NEAR(mediatest::number((*video)["duration"]), c.frames / 30.0, 1.0 / 30.0 + 1e-6);
    const auto* sound2 = mediatest::streamOf(info, "audio");
    // With 0 channels the file must have no audio stream at all, not an empty one.
    EXPECT_EQ(sound2 != nullptr, c.channels > 0);
    if (sound2) {
      EXPECT_EQ((*sound2)["codec_name"], "aac");
      EXPECT_EQ((*sound2)["channels"], c.channels);
      EXPECT_NEAR(mediatest::number((*sound2)["start_time"]),
                  mediatest::number((*video)["start_time"]), 1e-3);
      // The sound has to end with the pictures although the tone would go on for seconds.
      EXPECT_NEAR(mediatest::number((*sound2)["duration"]), c.frames / 30.0, 1.0 / 30.0);
    }
  }
}

TEST_F(RecordingWorld, FinalNameAppearsOnlyOnceCompleteAndTheCompletionComesOnTheMainThread) {
  recorder->fileName = "final.mp4";
  // The component type is registered before one is added, and onComplete then names its method as
  // text. The function handlers are called as well, so both ways of hearing about the end are
  // tested.
  registerComponent<SavedLog>("MediaTestSavedLog");
  auto* byName = recorder->object().addComponent<SavedLog>();
  recorder->onComplete = "saved";
  std::thread::id completedOn;
  recorder->addCompletionHandler(
      [&](const RecordingResult&) { completedOn = std::this_thread::get_id(); });
  ASSERT_TRUE(recorder->startRecording());
  CameraInput camera(*recorder, drawing());
  for (int i = 0; i < 15; ++i) {
    world.step();
    // While frames are still being recorded, nothing may appear under the final name.
    ASSERT_FALSE(fs::exists(recorder->outputPath()));
  }
  recorder->stopRecording();
  bool checkedFirstSight = false;
  engine::test::stepUntil([&] { return result.has_value(); },
                          [&] {
                            // The worker renames the finished file; the callback follows in a later
                            // frame.
                            if (!checkedFirstSight && fs::exists(recorder->outputPath())) {
                              // The flag is set first, so the file is examined once, at first
                              // sight. It must already be complete then, with all 15 pictures,
                              // even though the callback may not have come.
                              checkedFirstSight = true;
                              const nlohmann::json info = mediatest::probe(recorder->outputPath());
                              const auto* video = mediatest::streamOf(info, "video");
                              ASSERT_TRUE(video);
                              EXPECT_EQ(std::stoi((*video)["nb_read_frames"].get<std::string>()),
                                        15);
                            }
                            world.step();
                          });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok) << result->error;
  // The handler must run on the thread that steps the world, which is this one, and not on the
  // worker that finished the file.
  EXPECT_EQ(completedOn, std::this_thread::get_id());
  // Comparing the whole list also shows that the method was called just once.
  EXPECT_EQ(byName->paths, std::vector<std::string>{recorder->outputPath()});
  EXPECT_EQ(result->path, fs::path(recorder->outputPath()));
  EXPECT_TRUE(fs::exists(recorder->outputPath()));
  // Nothing else is left beside it (the temporary file was renamed).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(RecordingWorld, PauseAndResumeLeaveNoGapAndNoRepeatedPictures) {
  recorder->channels = 2;
  recorder->fileName = "paused.mp4";
  playTone();
  ASSERT_TRUE(recorder->startRecording());
  // Held by pointer so that it can be dropped during the pause and made anew, while the sound
  // input below stays attached throughout.
  auto camera = std::make_unique<CameraInput>(*recorder, drawing());
  AudioInput sound(*recorder, audio);
  steps(10);
  // As the recording driver does it: the clock stops and the camera input goes away.
  recorder->pauseRecording();
  camera.reset();
  // These seven steps fall in the pause and must leave neither pictures nor sound in the file.
  steps(7);
  recorder->resumeRecording();
  camera = std::make_unique<CameraInput>(*recorder, drawing());
  steps(5);
  // Focus regained without a pause: a second input on the same recorder feeds nothing twice.
  recorder->resumeRecording();
  // The first camera input is still alive here, so two are attached for the last five steps. Each
  // step must still give one picture.
  CameraInput second(*recorder, drawing());
  steps(5);
  nlohmann::json info = finish();
  const auto* video = mediatest::streamOf(info, "video");
  const auto* sound2 = mediatest::streamOf(info, "audio");
  ASSERT_TRUE(video && sound2);
  // 10 + 5 + 5 steps were recorded: 27 would mean the pause was kept, and 25 that the second input
  // was counted too.
  EXPECT_EQ(std::stoi((*video)["nb_read_frames"].get<std::string>()), 20);
  EXPECT_NEAR(mediatest::number((*video)["duration"]), 20 / 30.0, 1.0 / 30.0 + 1e-6);
  // The sound input was never detached, so this length shows that the pause itself held the sound
  // back.
  EXPECT_NEAR(mediatest::number((*sound2)["duration"]), 20 / 30.0, 1.0 / 30.0);
}

TEST_F(RecordingWorld, InputsRefuseWhatCannotBeRecorded) {
  // A recorder that has not been started is a wrong order of calls, hence a logic_error.
  EXPECT_THROW(CameraInput(*recorder, drawing()), std::logic_error);  // not recording
  recorder->fileName = "refuse.mp4";
  recorder->channels = 0;
  ASSERT_TRUE(recorder->startRecording());
  EXPECT_THROW(AudioInput(*recorder, audio), std::logic_error);  // no sound track
  // The target is 32 x 32 and the recording 64 x 48; a size that does not match is an invalid
  // argument, not a reason to scale.
  auto small = gpu->createRenderTarget({.width = 32, .height = 32});
  EXPECT_THROW(CameraInput(*recorder, *small), std::invalid_argument);
  // The recording did start, so it is ended and waited for before the fixture is taken down. Its
  // result is not checked, as no picture was fed.
  recorder->stopRecording();
  recorder->waitForCompletion();
}

TEST_F(RecordingWorld, ABadConfigurationReportsAFailureAndWritesNothing) {
  recorder->width = 63;  // odd
  recorder->fileName = "odd.mp4";
  EXPECT_FALSE(recorder->startRecording());
  // The failure is also reported through the completion handler, which is looked at after a step,
  // as for a recording that ran.
  world.step();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok);
  EXPECT_FALSE(result->error.empty());
  EXPECT_FALSE(fs::exists(recorder->outputPath()));
}

}  // namespace

namespace {

// The GPU converts the pictures for the encoder only when asked and at a width that is a
// multiple of 8; otherwise the recorder converts them.
TEST(CameraRecordingTest, CamerasAreRenderedAtTheRecordingSize) {
  World world;
  // The screen is 32 x 32, so a picture taken from it instead of one rendered at the recorder's
  // size would have the wrong width.
  RenderSystem render(world, {.screenWidth = 32, .screenHeight = 32});
  fs::path dir = mediatest::scratchDir("cameras");
  auto* camera = world.createObject("Camera")->addComponent<Camera>();
  camera->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int width;
    bool gpuConversion;
  };
  // The width is 64 without and with GPU conversion, then 60, where conversion is asked for but
  // the width is not a multiple of 8. All three must give the same red picture.
  for (Case c : {Case{kWidth, false}, Case{kWidth, true}, Case{kWidth - 4, true}}) {
    const int width = c.width;
    SCOPED_TRACE(cat(width, c.gpuConversion ? ", GPU conversion asked" : ""));
    if (c.gpuConversion)
      setenv("ORVEL_GPU_COLOUR_CONVERSION", "1", 1);
    else
      unsetenv("ORVEL_GPU_COLOUR_CONVERSION");
    auto* recorder = world.createObject("Recorder")->addComponent<MovieRecorder>();
    recorder->width = width;
    recorder->height = kHeight;
    recorder->folder = dir.string();
    recorder->fileName = cat("camera", width, c.gpuConversion ? "gpu" : "", ".mp4");
    ASSERT_TRUE(recorder->startRecording());
    {
      CameraInput input(*recorder, std::vector<Camera*>{camera});
      // The variable is needed while the input is constructed. Removing it straight after keeps it
      // out of later cases and tests in this process.
      unsetenv("ORVEL_GPU_COLOUR_CONVERSION");
      for (int i = 0; i < 6; ++i) world.step();
    }
    recorder->stopRecording();
    recorder->waitForCompletion();
    auto info = mediatest::probe(recorder->outputPath());
    const auto* video = mediatest::streamOf(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["width"], width);
    EXPECT_EQ(std::stoi((*video)["nb_read_frames"].get<std::string>()), 6);
    auto rgb = mediatest::firstFrameRgb(recorder->outputPath());
    // Rows must be tightly packed without padding: 60 x 48 pixels make 8640 bytes.
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * kHeight * 3));
    // The first and the last pixel are checked, so a picture that fills only part of the frame
    // fails.
    for (std::size_t at : {std::size_t{0}, rgb.size() - 3}) {
      // The limits leave room for what the YUV conversion and the encoder lose. The cast is needed
      // because char may be signed, and 255 would then read as -1.
      EXPECT_GT(static_cast<unsigned char>(rgb[at]), 230);
      EXPECT_LT(static_cast<unsigned char>(rgb[at + 1]), 25);
      EXPECT_LT(static_cast<unsigned char>(rgb[at + 2]), 25);
    }
  }
}

// The export's shape: a composition camera draws into a 16-bit texture and the recording's
// camera only shows it, full frame. The recording then reads the composition instead of drawing
// it again; the video must be the one the drawn recording gives, to the byte.
TEST(CameraRecordingTest, ARecordingOfTheCompositionAloneIsTheDrawnRecordingExactly) {
  World world;
  RenderSystem render(world, {.screenWidth = 32, .screenHeight = 32, .drawScreen = false});
  fs::path dir = mediatest::scratchDir("composition");
  // Makes a canvas bound to the given camera, with one image stretched over it: anchors at
  // opposite corners and no size difference make the image exactly as large as the canvas. The
  // caller sets what the image shows.
  auto canvasFor = [&](const char* name, Camera* camera) {
    Object* o = world.createObject(name);
    o->transform().setRect(true);
    auto* canvas = o->addComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    Object* image = world.createObject(cat(name, " image"), o);
    image->transform().setAnchorMin({0, 0});
    image->transform().setAnchorMax({1, 1});
    image->transform().setSizeDelta({0, 0});
    return image->addComponent<UiRawImage>();
  };
  // Every 5- and 6-bit level somewhere in the picture.
  auto photo = std::make_shared<Texture>(16, 16);
  std::vector<std::uint8_t> rgba(16 * 16 * 4);
  // A row is 64 bytes, so i / 64 is the row number and shifts the pattern from row to row. Byte
  // 65, green in the first pixel of row 1, is 65 * 37 + 1 = 2406, which wraps to 102. Alpha stays
  // 255.
  for (std::size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 37 + i / 64);
  photo->setPixels(16, 16, rgba);
  auto composition =
      std::make_shared<RenderTexture>(kWidth, kHeight, ColorFormat::Rgb565, DepthFormat::Depth24);
  auto* drawing = world.createObject("Composition")->addComponent<Camera>();
  drawing->targetTexture = composition;
  // A mask of 0 selects no layer, so what this camera draws comes from the canvas bound to it. The
  // same holds for the recorded camera below.
  drawing->cullingMask = 0;
  drawing->depth = -1;
  canvasFor("Photo", drawing)->texture = photo;
  auto* recorded = world.createObject("Recorded")->addComponent<Camera>();
  recorded->cullingMask = 0;
  // This link makes the second camera show the first one's texture and nothing else, which is the
  // arrangement that lets a recording read the texture directly.
  canvasFor("Shown", recorded)->renderTexture = composition;

  std::string frames[2];
  for (int way = 0; way < 2; ++way) {
    auto* recorder = world.createObject("Recorder")->addComponent<MovieRecorder>();
    recorder->width = kWidth;
    recorder->height = kHeight;
    // At crf 0 the encoder throws away the least, so a small difference between the two ways is
    // not hidden by compression.
    recorder->crf = 0;
    recorder->folder = dir.string();
    recorder->fileName = cat("composition", way, ".mp4");
    ASSERT_TRUE(recorder->startRecording());
    {
      // The optional lets each way use its own constructor while the input still ends with this
      // block, before the recording is stopped.
      std::optional<CameraInput> input;
      if (way == 0)
        input.emplace(*recorder, std::vector<Camera*>{recorded});
      else
        input.emplace(*recorder, [&](GpuRenderTarget& target) {
          // The second way hands over a draw function, so the recorder knows no cameras and the
          // recorded camera really is drawn into the target.
          RenderSystem::current()->renderCamera(*recorded, target);
        });
      for (int i = 0; i < 3; ++i) world.step();
    }
    recorder->stopRecording();
    recorder->waitForCompletion();
    // The first picture of each way is kept; the scene does not change between steps or
    // recordings, so the two can be compared.
    frames[way] = mediatest::firstFrameRgb(recorder->outputPath());
  }
  // The size is checked first because two empty results, from a failed decode, would also be
  // equal.
  ASSERT_EQ(frames[0].size(), static_cast<std::size_t>(kWidth * kHeight * 3));
  // Comparing inside EXPECT_TRUE keeps a failure from printing 9216 bytes of each picture.
  EXPECT_TRUE(frames[0] == frames[1]) << "read and drawn recordings differ";
  // Two black recordings would pass the comparison above, so at least one byte has to differ from
  // the first.
  EXPECT_NE(frames[0].find_first_not_of(frames[0][0]), std::string::npos) << "a uniform picture";
}

}  // namespace
