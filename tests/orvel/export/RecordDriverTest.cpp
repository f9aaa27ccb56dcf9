// The export scene's recording driven end to end: a small scene of our own (a main camera, the
// recorder's song, the driver and its stop controller, the assembler's success display), host
// messages and frames in, host calls and MP4 files out, read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "Wait.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/CameraInput.h"
#include "engine/media/MovieRecorder.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/Register.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "orvel/app/Core.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/CaptureController.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/StopCapturing.h"

namespace fs = std::filesystem;
using engine::test::runCommand;
using orvel::ExportController;
using orvel::ShowToast;
using VarnexLumo::ReplayCam;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

const char* kStateScene = R"({"format": "orvel.document", "version": 1, "objects": [
  {"name": "ExportController", "components": [{"type": "ExportController"}]},
  {"name": "ShowToast", "components": [{"type": "ShowToast"}]}]})";

// The assembler sits on an inactive object: only its fields are used, its steps never run.
const char* kRecordScene = R"({"format": "orvel.document", "version": 1, "objects": [
  {"name": "Main Camera", "transform": {"position": [0, 0, -10]},
   "components": [{"type": "Camera", "fields": {"isMain": true, "backgroundColor": [0.2, 0.6, 0.3, 1]}}]},
  {"name": "Song", "components": [{"id": "song", "type": "AudioSource",
                                   "fields": {"clip": {"asset": "songs/beat_20s.wav"}}}]},
  {"name": "ReplayCam", "components": [
     {"type": "ReplayCam", "fields": {"videoWidth": 320, "videoHeight": 240, "microphoneSource": {"ref": "song"}}},
     {"type": "CaptureController"}, {"type": "StopCapturing"}]},
  {"name": "LoadingPanel"},
  {"name": "NextButton", "active": false},
  {"name": "FillMusicText", "components": [{"type": "Text"}]},
  {"name": "plaeseWaitText", "components": [{"type": "Text"}]},
  {"name": "ExportSuccessText", "active": false, "components": [{"type": "Text"}]},
  {"name": "Assembler", "active": false, "components": [{"type": "ApplyExportSetting", "fields": {"_Audio": {"ref": "song"}}}]}
]})";

std::tm at(int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 23;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

void requireTools() {
  if (runCommand("command -v ffmpeg && command -v ffprobe").status != 0)
    throw std::runtime_error(
        "the ffmpeg and ffprobe tools must be on PATH for the recording tests");
}

struct Probe {
  int width = 0, height = 0, frames = 0;
  double duration = 0;
  bool sound = false;
};

Probe probe(const fs::path& file) {
  auto r =
      runCommand("ffprobe -v error -count_frames -show_streams -of json '" + file.string() + "'");
  if (r.status != 0) throw std::runtime_error("ffprobe failed on " + file.string());
  Probe p;
  const nlohmann::json info = nlohmann::json::parse(r.out);
  for (const auto& s : info["streams"]) {
    if (s["codec_type"] == "video") {
      p.width = s["width"];
      p.height = s["height"];
      p.frames = std::stoi(s["nb_read_frames"].get<std::string>());
      p.duration = std::stod(s["duration"].get<std::string>());
    } else if (s["codec_type"] == "audio") {
      p.sound = true;
    }
  }
  return p;
}

// RMS of the recorded sound between two times, mono, full scale 1.
double soundLevel(const fs::path& file, double from, double to) {
  fs::path raw = file.parent_path() / "level.raw";
  auto r = runCommand("ffmpeg -v error -y -i '" + file.string() + "' -ss " + std::to_string(from) +
                      " -t " + std::to_string(to - from) + " -f s16le -ac 1 -ar 44100 '" +
                      raw.string() + "' 2>&1");
  if (r.status != 0) throw std::runtime_error("ffmpeg could not decode the sound: " + r.out);
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t n = bytes.size() / 2;
  if (n == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    sum += (v / 32768.0) * (v / 32768.0);
  }
  return std::sqrt(sum / static_cast<double>(n));
}

// Stops a song in its update after a number of updates, as the assembler's song timer does; it
// updates after the capture controller (made after the scene).
struct SongStopper : engine::Component {
  engine::AudioSource* song = nullptr;
  int updatesLeft = 0;
  void update() override {
    if (updatesLeft > 0 && --updatesLeft == 0) song->stop();
  }
  static void reflect(engine::TypeBuilder<SongStopper>&) {}
};

struct Record : ::testing::Test {
  fs::path dir;
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();
  std::function<std::tm()> savedNow = ReplayCam::localNow;
  engine::AudioSource* song = nullptr;
  Lumo::ApplyExportSetting* assembler = nullptr;

  void SetUp() override {
    requireTools();
    // Per process too: two builds may run these tests at once.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir = fs::temp_directory_path() / ("orvel-record-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "_RecordState.json") << kStateScene;
    std::ofstream(dir / "scenes" / "_ExportScene.json") << kRecordScene;
    orvel::CoreOptions o;
    o.dataDir = dir / "data";
    o.scenesDir = dir / "scenes";
    o.screenWidth = 320;
    o.screenHeight = 240;
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_RecordState"));
    frames(1);
    ASSERT_NE(ShowToast::instance, nullptr);
    ASSERT_NE(ExportController::instance, nullptr);
  }
  void TearDown() override {
    ReplayCam::localNow = savedNow;
    core.reset();
    Lumo::ApplyExportSetting::instance = nullptr;
    if (HasFailure()) return;  // kept to look at
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove(dir.parent_path(), ec);  // once empty
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  // Steps until `done` holds, letting the encoder's workers catch up.
  bool framesUntil(const std::function<bool()>& done) {
    return engine::test::stepUntil(done, [this] { core->step(); });
  }
  std::vector<engine::HostCall> named(const std::string& method) const {
    std::vector<engine::HostCall> out;
    for (auto& c : calls->calls)
      if (c.method == method) out.push_back(c);
    return out;
  }
  engine::Object* find(const char* name) { return core->world().find(name); }
  // Also inactive roots of the active scene.
  engine::Object* root(const char* name) {
    engine::Scene& s = core->world().activeScene();
    for (std::size_t i = 0; i < s.rootCount(); ++i)
      if (s.root(i)->name() == name) return s.root(i);
    return nullptr;
  }

  // The export scene after the preview handed over: the platform version, aspect and quality.
  void enterExport(int api, const std::string& aspect, int quality) {
    ShowToast::instance->androidVertion = api;
    ShowToast::instance->AudioPath = (kContent / "songs" / "beat_20s.wav").string();
    ExportController::instance->CurrentSize = *orvel::parseAspect(aspect);
    ExportController::instance->VideoQuality = quality;
    ExportController::instance->TotalVideoLength = 2.5f;
    ASSERT_TRUE(core->scenes().loadScene("_ExportScene"));
    frames(1);
    ASSERT_NE(ReplayCam::instance, nullptr);
    song = find("Song")->getComponent<engine::AudioSource>();
    engine::Object* holder = root("Assembler");
    ASSERT_NE(holder, nullptr);
    assembler = holder->getComponent<Lumo::ApplyExportSetting>();
    Lumo::ApplyExportSetting::instance = assembler;
    assembler->_LumoClip = song->clip;
    assembler->_LoadingPanel = find("LoadingPanel");
    assembler->NextButton = root("NextButton");
    assembler->FillMusicText = find("FillMusicText")->getComponent<engine::UiText>();
    assembler->plaeseWaitText = find("plaeseWaitText")->getComponent<engine::UiText>();
    assembler->ExportSuccessText = root("ExportSuccessText")->getComponent<engine::UiText>();
  }
  // As the assembler does: start within a frame, then move the song to the cut's start.
  void startRecording(double cutStart = 0) {
    core->world().post([this, cutStart] {
      ReplayCam::instance->StartRecording(ShowToast::instance->AudioPath,
                                          ReplayCam::persistentDataPath());
      song->setTime(cutStart);
      Lumo::CaptureController::instance->IsCapturing = true;
    });
    frames(1);
  }
  fs::path recordedFile() const { return dir / "data" / ReplayCam::instance->CurrentFileName; }
};

struct Platform {
  int api;
  const char* aspect;
  int quality, width, height;
};

void PrintTo(const Platform& p, std::ostream* os) {
  *os << "platform " << p.api << ", aspect " << p.aspect << ", quality " << p.quality;
}

struct RecordOnPlatform : Record, ::testing::WithParamInterface<Platform> {};

// Below 24 the host joins the song later (prepare at start, createVideo at the end); from 24 the
// file carries the song (WithAudiocreateVideo). Either way the song's end stops the recording
// once and the success display shows.
TEST_P(RecordOnPlatform, TemplateExportRecordsHandsOverAndStopsOnce) {
  const Platform p = GetParam();
  ReplayCam::localNow = [] { return at(15, 4, 5); };
  ASSERT_NO_FATAL_FAILURE(enterExport(p.api, p.aspect, p.quality));
  ReplayCam* cam = ReplayCam::instance;
  EXPECT_EQ(cam->recordMicrophone, p.api >= 24);
  EXPECT_EQ(cam->videoWidth, p.width);
  EXPECT_EQ(cam->videoHeight, p.height);
  ExportController::instance->_myTextData_particle.data = {"a"};
  ExportController::instance->_myTextData_Title.data = {"b"};

  startRecording();
  const std::string data = ReplayCam::persistentDataPath();
  const std::string songPath = ShowToast::instance->AudioPath;
  const std::string name = "Orvel music video-231226-030405.mp4";
  EXPECT_EQ(cam->CurrentFileName, name);
  EXPECT_TRUE(cam->IsRecording);
  EXPECT_TRUE(song->isPlaying());
  EXPECT_FALSE(find("LoadingPanel"));
  auto prepare = named("prepareSongForCreateVideo");
  if (p.api >= 24) {
    EXPECT_TRUE(prepare.empty());
  } else {
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(prepare[0].args,
              (std::vector<std::string>{"currentActivity", songPath, data, name, "0", "2.5"}));
  }

  frames(60);
  song->stop();  // the assembler stops the song at the cut's end
  ASSERT_TRUE(framesUntil(
      [&] { return !named(p.api >= 24 ? "WithAudiocreateVideo" : "createVideo").empty(); }));
  EXPECT_FALSE(cam->IsRecording);
  EXPECT_FALSE(Lumo::CaptureController::instance->isCapturedComplete);
  EXPECT_TRUE(ExportController::instance->_myTextData_particle.data.empty());
  EXPECT_TRUE(ExportController::instance->_myTextData_Title.data.empty());
  if (p.api >= 24) {
    EXPECT_EQ(named("WithAudiocreateVideo")[0].args,
              (std::vector<std::string>{"currentActivity", data, name}));
    EXPECT_TRUE(named("createVideo").empty());
  } else {
    EXPECT_EQ(named("createVideo")[0].args,
              (std::vector<std::string>{"currentActivity", songPath, data, name, "0"}));
    EXPECT_TRUE(named("WithAudiocreateVideo").empty());
  }
  EXPECT_TRUE(assembler->NextButton->activeSelf());
  EXPECT_TRUE(assembler->ExportSuccessText->object().activeSelf());
  EXPECT_FALSE(assembler->FillMusicText->object().activeSelf());
  EXPECT_FALSE(assembler->plaeseWaitText->object().activeSelf());

  ASSERT_TRUE(fs::exists(dir / "data" / name));
  Probe info = probe(dir / "data" / name);
  EXPECT_EQ(info.width, p.width);
  EXPECT_EQ(info.height, p.height);
  EXPECT_NEAR(info.frames, 61, 1);
  EXPECT_EQ(info.sound, p.api >= 24);

  // The controller stopped once: a later song end in the same scene leaves a recording running.
  // It starts in the same second of the clock while the first file is still there: it takes a
  // name of its own instead of replacing it.
  startRecording();
  const std::string second = "Orvel music video-231226-030405-2.mp4";
  EXPECT_EQ(cam->CurrentFileName, second);
  frames(3);
  song->stop();
  frames(3);
  EXPECT_TRUE(cam->IsRecording);
  // One recording at a time: a start while recording is refused and keeps the running file's name.
  ReplayCam::localNow = [] { return at(9, 0, 0); };
  startRecording();
  EXPECT_EQ(cam->CurrentFileName, second);
  EXPECT_TRUE(fs::exists(dir / "data" / name));
}

INSTANTIATE_TEST_SUITE_P(Api, RecordOnPlatform,
                         ::testing::Values(Platform{23, "1", 480, 480, 600},
                                           Platform{24, "3", 360, 640, 360}),
                         [](const auto& info) { return "Api" + std::to_string(info.param.api); });

// Pause and resume only act on a running recording; regaining focus without a pause adds a
// second camera input, which must not feed any picture twice.
TEST_F(Record, PauseAndResumeKeepOnePicturePerFrame) {
  ASSERT_NO_FATAL_FAILURE(enterExport(23, "0", 1080));  // another quality: the scene's 320 x 240
  ReplayCam* cam = ReplayCam::instance;
  EXPECT_EQ(cam->videoWidth, 320);
  EXPECT_EQ(cam->videoHeight, 240);
  core->host().post({"ReplayCam", "PauseRecording", "null"});
  core->host().post({"ReplayCam", "ResumeRecording", "null"});
  frames(2);
  EXPECT_FALSE(cam->videoRecorder);
  EXPECT_FALSE(cam->cameraInput);

  startRecording();
  frames(29);
  core->host().post({"ReplayCam", "PauseRecording", "null"});
  frames(15);
  EXPECT_FALSE(cam->cameraInput);
  EXPECT_TRUE(cam->Clock && cam->Clock->paused());
  core->host().post({"ReplayCam", "ResumeRecording", "null"});
  frames(30);
  core->world().setApplicationFocus(false);
  EXPECT_TRUE(cam->isPaused);
  frames(10);
  core->world().setApplicationFocus(true);  // ResumeRecording without a pause
  EXPECT_FALSE(cam->isPaused);
  frames(20);
  Lumo::CaptureController::instance->StopCapture();  // the video export's countdown end
  ASSERT_TRUE(framesUntil([&] { return !named("createVideo").empty(); }));

  Probe info = probe(recordedFile());
  // 30 before the pause, 30 after it, 10 + 20 around the focus change; message timing may
  // move a frame at each end.
  EXPECT_NEAR(info.frames, 90, 2);
  EXPECT_NEAR(info.frames, info.duration * 30, 1.0);

  core->host().post({"ReplayCam", "ResumeRecording", "null"});
  frames(1);
  EXPECT_FALSE(cam->cameraInput);
}

// Headless, the assembler plays the song from its start and seeks it to the cut right after
// StartRecording: the file's sound must begin at the cut, not at the song's start.
TEST_F(Record, SoundBeginsAtTheCutStart) {
  fs::path cut = dir / "cut.wav";
  auto made = runCommand(
      "ffmpeg -v error -y -f lavfi -i "
      "\"aevalsrc='if(gte(t,2),0.5*sin(2*PI*440*t),0)':s=44100:d=4\" '" +
      cut.string() + "' 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_NO_FATAL_FAILURE(enterExport(24, "2", 360));
  std::string error;
  assembler->_LumoClip = engine::AudioClipAsset::decode(cut.string(), error);
  ASSERT_TRUE(error.empty()) << error;

  startRecording(2.0);
  frames(20);
  song->stop();
  ASSERT_TRUE(framesUntil([&] { return !named("WithAudiocreateVideo").empty(); }));
  fs::path file = recordedFile();
  ASSERT_TRUE(probe(file).sound);
  // Silence before 2 s in the song, a tone after it (RMS about 0.25 once mixed and made mono):
  // from 0 the sound would start with two seconds of silence.
  EXPECT_GT(soundLevel(file, 0.0, 0.03), 0.15);  // the first frame too
  EXPECT_GT(soundLevel(file, 0.03, 0.6), 0.15);
}

// Photo slideshows: the song loops between its start and end times while the recording runs,
// the capture controller leaves the recording alone and the theme's end stops it.
TEST_F(Record, PhotoSlideshowLoopsItsSongAndEndsWithItsTheme) {
  ASSERT_NO_FATAL_FAILURE(enterExport(23, "0", 360));
  ShowToast* st = ShowToast::instance;
  st->isPhotoSlideshow = st->isDripSlideshow = true;
  st->AudiostartTime = 5;
  st->AudioendTime = 5.5f;
  st->FinalAudioClip = song->clip;
  song->setClip(nullptr);  // the driver puts the slideshow's song on the player
  ReplayCam* cam = ReplayCam::instance;
  startRecording(5);
  EXPECT_TRUE(cam->isSoundPlaying);
  EXPECT_TRUE(song->loop);
  frames(10);  // and the start frame: 11 frame times
  EXPECT_NEAR(cam->CurrentSoundTime, 5 + 11 / 30.0, 1e-3);
  EXPECT_NEAR(song->time(), 5 + 11 / 30.0, 0.02);
  frames(8);  // past 5.5: back to the start
  EXPECT_LT(cam->CurrentSoundTime, 5.15f);
  EXPECT_LT(song->time(), 5.2);
  ExportController::instance->_IsFastTransition = true;  // its own timer drives the song
  float held = cam->CurrentSoundTime;
  frames(3);
  EXPECT_EQ(cam->CurrentSoundTime, held);

  Lumo::CaptureController::instance->StopCapture();
  frames(1);
  EXPECT_TRUE(cam->IsRecording);
  Memora::StopCapturing::instance->stopCaptur();
  EXPECT_FALSE(cam->IsRecording);
  EXPECT_FALSE(song->isPlaying());
  ASSERT_TRUE(framesUntil([&] { return !named("createVideo").empty(); }));
  EXPECT_NEAR(probe(recordedFile()).frames, 1 + 10 + 8 + 3 + 1,
              1);  // one picture a frame until the stop
}

// In the preview scene the same call ends a slideshow preview: it holds on its last frame with
// a full seek bar, the total time shown and the replay button, until replayed.
TEST_F(Record, SlideshowPreviewEndHoldsWithTheReplayButton) {
  fs::copy_file(orvel::Core::defaultScenesDir() / "_PreviewScreen.json",
                dir / "scenes" / "_PreviewScreen.json");
  ShowToast::instance->isPhotoSlideshow = true;
  ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
  frames(2);
  orvel::SettingController* settings = orvel::SettingController::instance;
  orvel::SeekbarManager* bar = orvel::SeekbarManager::instance;
  ASSERT_TRUE(settings && bar && bar->VideoBar && settings->ReplayButton_MainPreview);
  orvel::setText(bar->_TotalTime.get(), "00:12");
  orvel::setText(bar->_CurrentTime.get(), "00:03");
  bar->VideoBar->fillAmount = 0.25f;
  bar->startTimeCalculation = true;
  settings->ReplayButton_MainPreview->setActive(false);
  core->world().clock().setTimeScale(1);

  auto* stop = core->world().createObject("Theme")->addComponent<Memora::StopCapturing>();
  stop->stopCaptur();
  EXPECT_EQ(core->world().clock().timeScale(), 0);
  EXPECT_TRUE(settings->isThemeComplate);
  EXPECT_TRUE(settings->ReplayButton_MainPreview->activeSelf());
  frames(2);
  EXPECT_FALSE(bar->startTimeCalculation);
  EXPECT_EQ(bar->VideoBar->fillAmount, 1);
  EXPECT_EQ(orvel::getText(bar->_CurrentTime.get()), "00:12");
  EXPECT_EQ(core->world().clock().timeScale(), 0);
}

// The recording ends in the frame the song stops, whichever of the two updates runs first.
TEST_F(Record, TheRecordingEndsInTheFrameTheSongStops) {
  engine::registerComponent<SongStopper>("SongStopper");
  ASSERT_NO_FATAL_FAILURE(enterExport(23, "2", 360));
  auto* stopper = core->world().createObject("Stopper")->addComponent<SongStopper>();
  stopper->song = song;
  frames(1);
  stopper->updatesLeft = 30;  // the start frame's update is the first
  startRecording();
  frames(29);
  EXPECT_FALSE(song->isPlaying());
  EXPECT_FALSE(ReplayCam::instance->IsRecording);
  ASSERT_TRUE(framesUntil([&] { return !named("createVideo").empty(); }));
  EXPECT_EQ(probe(recordedFile()).frames, 29);  // the frames before the one the song stopped in
}

// A file that cannot be completed is not handed over as a success: no success display, no
// createVideo, the export ends visibly.
TEST_F(Record, AFailedRecordingIsNotHandedOver) {
  ReplayCam::localNow = [] { return at(15, 4, 5); };
  ASSERT_NO_FATAL_FAILURE(enterExport(23, "2", 360));
  startRecording();
  // A folder put in the way of the final name once the recording runs: the finished file cannot
  // be renamed there.
  const fs::path blocked = dir / "data" / "Orvel music video-231226-030405.mp4";
  EXPECT_EQ(ReplayCam::instance->CurrentFileName, blocked.filename());
  fs::create_directories(blocked / "inside");
  frames(10);
  song->stop();
  ASSERT_TRUE(framesUntil([&] { return !named("ExportFailed").empty(); }));
  frames(2);
  EXPECT_TRUE(named("createVideo").empty());
  EXPECT_FALSE(assembler->ExportSuccessText->object().activeSelf());
  EXPECT_TRUE(assembler->NextButton->activeSelf());
  EXPECT_TRUE(fs::is_directory(blocked));
}

}  // namespace
