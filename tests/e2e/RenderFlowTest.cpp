// The desktop host and a whole export in process: host messages in, host calls and files out, as
// in the desktop command, with the scene state the host cannot see checked as well.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "DesktopHost.h"
#include "PictureCompare.h"
#include "ReferenceImage.h"
#include "SoundCompare.h"
#include "Wait.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerGeometry.h"
#include "orvel/app/Core.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/editor/TextControll.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"

namespace fs = std::filesystem;
using orvel::cli::DesktopHost;
using orvel::cli::DesktopHostOptions;
using orvel::cli::ExportRun;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::vector<float> pcm(const fs::path& file, const fs::path& scratch, double start,
                       double seconds) {
  engine::test::runCommand("ffmpeg -v error -y -i " + quote(file) + " -ss " +
                           std::to_string(start) + " -t " + std::to_string(seconds) +
                           " -map 0:a -ac 1 -ar 44100 -f f32le " + quote(scratch));
  std::ifstream in(scratch, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

struct Flow : ::testing::Test {
  fs::path dir;
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<DesktopHost> host;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvel-flow-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    host.reset();
    core.reset();
    if (!std::getenv("KEEP")) fs::remove_all(dir);
  }
  void start(bool render, DesktopHostOptions options) {
    orvel::CoreOptions o;
    o.dataDir = dir / "data";
    o.render = render;
    core = std::make_unique<orvel::Core>(o);
    options.catalogueDir = kContent;
    options.output = dir / "out.mp4";
    host = std::make_shared<DesktopHost>(core->host(), options);
    core->host().setSink(host);
  }
  // Six photos in a sliding transition, a particle and a short cut of a content song.
  static orvel::UserData record(const std::string& start, const std::string& end,
                                bool particle = true) {
    orvel::UserData r;
    for (const char* p :
         {"landscape", "portrait", "square", "portrait_rotated", "upside_down", "tall_rotated"})
      r.imagesPath.push_back((kContent / "photos" / (std::string(p) + ".jpg")).string());
    if (particle) {
      r.ParticleBundlePath = (kContent / "bundles" / "particle_sparkle.bundle").string();
      r.PrefabName = "Sparkle";
    }
    r.TransitionBundlePath = (kContent / "bundles" / "transition_slide.bundle").string();
    r.TransitionPrefabName = "SlideLeft";
    r.IsUserPlusModual = "0";
    r.SongPath = (kContent / "songs" / "beat_20s.wav").string();
    r.AudioStartTime = start;
    r.AudioEndTime = end;
    r.CurrentSize = "0";
    r.IsVideo = "0";
    return r;
  }
  // `atShot` looks at each preview picture too.
  using AtShot = std::function<void(orvel::Core&, const engine::PixelImage&)>;
  void expectVideoMatchesPreview(const orvel::UserData& request,
                                 std::initializer_list<double> times,
                                 const std::function<void(ExportRun&)>& edits = {},
                                 const AtShot& atShot = {}) {
    const orvel::AspectInfo& aspect = orvel::aspectInfo(
        orvel::parseAspect(request.CurrentSize).value_or(orvel::Aspect::Portrait));
    expectVideoMatchesPreview(orvel::cli::CompositionMessages::of(request), times, edits, atShot,
                              aspect.width, aspect.height);
  }
  // The picture is `width` x `height` in the preview and the video; `saved`, when given, gets
  // the video.
  void expectVideoMatchesPreview(const orvel::cli::CompositionMessages& composition,
                                 std::initializer_list<double> times,
                                 const std::function<void(ExportRun&)>& edits, const AtShot& atShot,
                                 int width, int height, fs::path* saved = nullptr);
  bool stepUntil(const std::function<bool()>& done) {
    return engine::test::stepUntil(done, [this] {
      host->poll();
      core->step();
    });
  }
};

TEST_F(Flow, AfterTheHandOverAndNextThePreviewReturnsClean) {
  start(true, {.quality = "360", .apiLevel = 23});
  ExportRun run(*core, *host, record("2", "3"));
  std::optional<fs::path> saved = run.run();
  ASSERT_TRUE(saved) << run.error();
  EXPECT_EQ(*saved, dir / "out.mp4");
  EXPECT_TRUE(fs::exists(*saved));
  EXPECT_EQ(host->count("createVideo"), 1u);
  // The hand-over's clean-up ran after addAudioSuccessTovan.
  orvel::ShowToast* state = orvel::ShowToast::instance;
  orvel::ExportController* ec = orvel::ExportController::instance;
  ASSERT_TRUE(state && ec);
  EXPECT_EQ(state->SDCardorDefalt, "0");
  EXPECT_EQ(state->AudioPath, "");
  EXPECT_FALSE(ec->IsExport);
  EXPECT_FALSE(ec->isStorageSound);
  EXPECT_EQ(host->count("RefressGellary"), 1u);

  // Next: back to the preview, which tells the host it is back and shows no leftover.
  host->send({"ApplyExportSetting", "ChangeScene", ""});
  ASSERT_TRUE(stepUntil([&] { return core->scenes().activeSceneName() == "_PreviewScreen"; }));
  for (int i = 0; i < 5; ++i) {
    host->poll();
    core->step();
  }
  EXPECT_EQ(host->count("LoadVideo"), 1u);
  EXPECT_EQ(orvel::ExportController::instance, ec);  // the one export state survived
  EXPECT_EQ(ec->_UserImage, nullptr);
  engine::Object* particles = core->world().find("ParticleSystem");
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(particles->childCount(), 0u);
  EXPECT_FALSE(host->failure()) << *host->failure();
  // Nothing was left in the app's folder: the recording went out as the saved file.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir / "data"))
    files += e.path().extension() == ".mp4" || e.path().extension() == ".part";
  EXPECT_EQ(files, 0u);
}

TEST_F(Flow, ATransitionMissingAtExportEndsWithAHostVisibleErrorAndNoFile) {
  start(true, {.quality = "360", .apiLevel = 24});
  ExportRun run(*core, *host, record("0", "2"));
  // The transition's bundle is gone by the time the export scene rebuilds the composition.
  run.onPreviewReady = [](orvel::Core&) {
    orvel::ExportController* ec = orvel::ExportController::instance;
    ASSERT_NE(ec, nullptr);
    ASSERT_TRUE(ec->_IsMultiTransaction);
    ec->_CurrentMultipleTransaction.reset();
    ec->_CurrentTransitionBundle.reset();
  };
  std::optional<fs::path> saved = run.run();
  EXPECT_FALSE(saved);
  EXPECT_EQ(host->count("ExportFailed"), 1u);
  EXPECT_NE(run.error().find("SlideLeft"), std::string::npos) << run.error();
  EXPECT_FALSE(fs::exists(dir / "out.mp4"));
  EXPECT_EQ(host->count("WithAudiocreateVideo"), 0u);
  for (const auto& e : fs::directory_iterator(dir / "data"))
    EXPECT_NE(e.path().extension(), ".mp4") << e.path();
}

// The song is gone by the time the host joins it (deleted while the export ran): the save fails
// and leaves nothing, neither the soundless recording in the app's folder nor a part of the join.
TEST_F(Flow, AJoinThatFailsLeavesNoRecordingAndNoPartFile) {
  start(true, {.quality = "360", .apiLevel = 23});
  const fs::path song = dir / "song.wav";
  fs::copy_file(kContent / "songs" / "beat_20s.wav", song);
  orvel::UserData r = record("2", "3", false);
  r.SongPath = song.string();
  ExportRun run(*core, *host, r);
  run.onPreviewReady = [&](orvel::Core&) {
    std::ofstream(song, std::ios::trunc) << "no longer a song";
  };
  EXPECT_FALSE(run.run());
  EXPECT_NE(run.error().find("joining the song"), std::string::npos) << run.error();
  EXPECT_EQ(host->count("createVideo"), 1u);
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path() != song && e.path().filename() != "preferences.json")
      left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(Flow, TheHostJoinsTheSongItSentOrTheCatalogueSongForTheBuiltInOne) {
  start(false, {});
  // A recording without sound, as the core makes below API 24.
  const fs::path data = dir / "data";
  fs::create_directories(data);
  ASSERT_EQ(engine::test::runCommand(
                "ffmpeg -v error -y -f lavfi -i testsrc=size=64x64:rate=30:duration=1 "
                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
                quote(data / "rec.mp4"))
                .status,
            0);
  const std::string song = (kContent / "songs" / "beat_75s.wav").string();
  orvel::UserData sent;
  sent.SongPath = song;
  sent.AudioStartTime = "12.5";
  sent.AudioEndTime = "20";
  host->send({"TemplateLoader", "LoadWholeData", orvel::toJson(sent)});

  struct Case {
    std::string path, flag;
    fs::path expectedSong;
    double expectedStart;
    bool prepared = false;  // the song came with prepareSongForCreateVideo only
  };
  for (const Case& c : {Case{"builtin.mp3", "0", kContent / "songs" / "builtin.wav", 0},
                        Case{song, "1", song, 12.5}, Case{song, "1", song, 12.5, true}}) {
    SCOPED_TRACE(c.path + (c.prepared ? " (prepared)" : ""));
    fs::copy_file(data / "rec.mp4", data / "take.mp4", fs::copy_options::overwrite_existing);
    if (c.prepared)
      host->hostCall({orvel::kPluginClass,
                      "prepareSongForCreateVideo",
                      {"currentActivity", c.path, data.string(), "take.mp4", c.flag, "7.5"}});
    host->hostCall({orvel::kPluginClass,
                    "createVideo",
                    {"currentActivity", c.prepared ? "" : c.path, data.string(), "take.mp4",
                     c.prepared ? "" : c.flag}});
    engine::test::stepUntil([&] { return !host->saving(); }, [&] { host->poll(); });
    ASSERT_FALSE(host->failure()) << *host->failure();
    ASSERT_TRUE(host->saved());
    EXPECT_EQ(*host->saved(), dir / "out.mp4");
    EXPECT_FALSE(fs::exists(data / "take.mp4"));
    const double c1 = correlation(pcm(dir / "out.mp4", dir / "a.pcm", 0, 1),
                                  pcm(c.expectedSong, dir / "b.pcm", c.expectedStart, 1));
    EXPECT_GT(c1, 0.97);
    fs::remove(dir / "out.mp4");
  }
  // A built-in song the catalogue does not have: the host reports it and saves nothing.
  host->hostCall({orvel::kPluginClass,
                  "createVideo",
                  {"currentActivity", "nothing.mp3", data.string(), "rec.mp4", "0"}});
  ASSERT_TRUE(host->failure());
  EXPECT_NE(host->failure()->find("no catalogue song 'nothing'"), std::string::npos)
      << *host->failure();
  EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

TEST(SavedVideo, OnlyACompleteVideoWithSoundCountsAsSaved) {
  const fs::path dir = fs::temp_directory_path() / ("orvel-saved-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto make = [&](const std::string& name, const std::string& inputs) {
    const fs::path f = dir / name;
    EXPECT_EQ(engine::test::runCommand("ffmpeg -v error -y " + inputs +
                                       " -t 2 -c:v libx264 -preset ultrafast "
                                       "-pix_fmt yuv420p " +
                                       quote(f))
                  .status,
              0);
    return f;
  };
  const std::string picture = "-f lavfi -i testsrc=size=64x64:rate=30";
  const std::string sound = " -f lavfi -i sine=frequency=440";
  const fs::path both = make("both.mp4", picture + sound);
  const fs::path silent = make("silent.mp4", picture);
  const fs::path audioOnly = make("audio.mp4", "-f lavfi -i sine=frequency=440");
  std::ofstream(dir / "text.mp4") << "not a video";
  struct Case {
    fs::path file;
    double expected;
    const char* says;  // "" when the file counts as saved
  };
  for (const Case& c :
       {Case{both, 2, ""}, Case{both, 2.4, ""}, Case{both, 3, "where the cut is 3 s"},
        Case{silent, 2, "has no sound"}, Case{audioOnly, 2, "has no picture"},
        Case{dir / "text.mp4", 2, "text.mp4"}}) {
    SCOPED_TRACE(c.file.filename().string() + " for " + std::to_string(c.expected) + " s");
    const std::string wrong = orvel::cli::checkSavedVideo(c.file, c.expected);
    if (*c.says == 0)
      EXPECT_EQ(wrong, "");
    else
      EXPECT_NE(wrong.find(c.says), std::string::npos) << wrong;
  }
  fs::remove_all(dir);
}

// Frame `index` of a video as RGBA at the given size, decoded by ffmpeg.
std::vector<std::uint8_t> videoFrame(const fs::path& file, int index, int width, int height,
                                     const fs::path& scratch) {
  engine::test::runCommand("ffmpeg -v error -y -i " + quote(file) + " -vf 'select=eq(n\\," +
                           std::to_string(index) + "),scale=" + std::to_string(width) + ":" +
                           std::to_string(height) + "' -frames:v 1 -f rawvideo -pix_fmt rgba " +
                           quote(scratch));
  std::ifstream in(scratch, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

struct Difference {
  double mean = 255;    // mean absolute difference of R, G and B, 0..255
  double outliers = 1;  // share of pixels whose largest channel difference is over 48
};
Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  if (a.size() != b.size() || a.empty()) return d;
  double sum = 0;
  std::size_t far = 0;
  for (std::size_t i = 0; i < a.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(int(a[i + c]) - int(b[i + c]));
      sum += diff;
      worst = std::max(worst, diff);
    }
    far += worst > 48;
  }
  const double pixels = static_cast<double>(a.size() / 4);
  d.mean = sum / (pixels * 3);
  d.outliers = static_cast<double>(far) / pixels;
  return d;
}

// Every frame of a video as RGBA at the given size, decoded by ffmpeg.
std::vector<std::vector<std::uint8_t>> videoFrames(const fs::path& file, int width, int height,
                                                   const fs::path& scratch) {
  engine::test::runCommand("ffmpeg -v error -y -i " + quote(file) +
                           " -vf scale=" + std::to_string(width) + ":" + std::to_string(height) +
                           " -f rawvideo -pix_fmt rgba " + quote(scratch));
  std::ifstream in(scratch, std::ios::binary);
  const std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + size <= all.size(); at += size)
    frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + size));
  return frames;
}

// The seconds a composition has played: its song's time into the cut, for a theme into the range
// of the theme's song (a theme's song and animation start together when it is built).
double compositionTime() {
  const orvel::CompositionKind kind = orvel::currentCompositionKind();
  if (kind == orvel::CompositionKind::Slideshow || kind == orvel::CompositionKind::Drip) {
    engine::AudioSource* song = orvel::MusicSelectFromSDCard::player();
    return song ? song->time() - orvel::ShowToast::instance->AudiostartTime : 0;
  }
  engine::AudioSource* song = orvel::SelectMusic::songPlayer();
  return song ? song->time() - orvel::ExportController::instance->startTime : 0;
}

// The preview and the export of `composition` side by side: the composition's texture in the
// preview at `times` (seconds into the composition) against the video's frames of the same times.
void Flow::expectVideoMatchesPreview(const orvel::cli::CompositionMessages& composition,
                                     std::initializer_list<double> times,
                                     const std::function<void(ExportRun&)>& edits,
                                     const AtShot& atShot, int width, int height,
                                     fs::path* savedTo) {
  // llvmpipe's threaded rasteriser does not always give the same pixels twice; the single-threaded
  // one does (read when the GPU context is made).
  ::setenv("LP_NUM_THREADS", "0", 1);
  start(true, {.quality = "720", .apiLevel = 24});
  ::unsetenv("LP_NUM_THREADS");
  // As `orvel render` runs: no screen, so the passes are drawn only when read.
  core->render()->setScreenDrawn(false);
  ExportRun run(*core, *host, composition);
  if (edits) edits(run);
  struct Shot {
    double at;      // seconds into the composition
    int frame = 0;  // the video frame shown then
    engine::PixelImage preview;
  };
  std::vector<Shot> shots;
  for (double at : times) shots.push_back({at, 0, {}});
  run.onPreviewReady = [&](orvel::Core& c) {
    engine::Camera* camera =
        orvel::Projector::instance ? orvel::Projector::instance->MainCamera.get() : nullptr;
    ASSERT_TRUE(camera && camera->targetTexture);
    // The composition's clock is its song: the preview frame is taken on the frame whose song
    // time reaches the shot's time, and compared with the video frame of the same song time.
    for (Shot& s : shots) {
      for (int i = 0; i < 120 && compositionTime() < s.at; ++i) c.step();
      // Read after a frame, the song's time is the end of the sound that frame played: the
      // picture of that frame is video frame (time x 30) - 1.
      s.frame = static_cast<int>(std::lround(compositionTime() * 30)) - 1;
      s.preview = c.render()->readTexture(*camera->targetTexture);
      if (atShot) atShot(c, s.preview);
    }
  };
  std::optional<fs::path> saved = run.run();
  ASSERT_TRUE(saved) << run.error();
  if (savedTo) *savedTo = *saved;
  for (const Shot& s : shots) {
    SCOPED_TRACE(::testing::Message() << "at " << s.at << " s, frame " << s.frame);
    ASSERT_EQ(s.preview.width, width);
    ASSERT_EQ(s.preview.height, height);
    const fs::path raw = dir / ("frame" + std::to_string(s.frame) + ".rgba");
    if (std::getenv("KEEP"))  // beside the video frames, to look at both
      std::ofstream(dir / ("preview" + std::to_string(s.frame) + ".rgba"), std::ios::binary)
          .write(reinterpret_cast<const char*>(s.preview.rgba.data()),
                 static_cast<std::streamsize>(s.preview.rgba.size()));
    // Same composition at the same song time: what remains is the encoder's loss (about 0.5 to
    // 1 of 255 on average, well under 1 % of pixels off by more than 48). A photo one slide-step
    // (a frame) out of time, another photo, a missing layer or another aspect is several times
    // that.
    Difference d = compare(s.preview.rgba, videoFrame(*saved, s.frame, width, height, raw));
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.outliers, 0.02);
    // Something that moves slowly can stay under those bounds a frame away: then the frame of the
    // same time is still the closest (where nothing moves, its neighbours are as close, give or
    // take the encoder).
    for (int f : {s.frame - 1, s.frame + 1}) {
      if (f < 0) continue;
      Difference e = compare(s.preview.rgba, videoFrame(*saved, f, width, height, raw));
      EXPECT_LE(d.mean, e.mean + 0.25) << "video frame " << f << " is closer";
    }
    if (d.mean >= 3.0) {
      // Which frame the preview does show, to tell a shifted timeline from a wrong picture.
      int best = s.frame;
      double bestMean = d.mean;
      for (int f = std::max(0, s.frame - 9); f <= s.frame + 9; ++f) {
        Difference e = compare(s.preview.rgba, videoFrame(*saved, f, width, height, raw));
        if (e.mean < bestMean) best = f, bestMean = e.mean;
      }
      ADD_FAILURE() << "the preview matches video frame " << best << " best (mean difference "
                    << bestMean << ")";
    }
  }
}

TEST_F(Flow, TheVideosFramesMatchThePreviewAtTheSameTimes) {
  // Photos and transition only: a particle runs on its own clock from when it is placed, which
  // is after the photos in the preview and before the recording in the export.
  expectVideoMatchesPreview(record("4", "7", false), {0.5, 1.2, 2.0});
}

// The user's words and stickers over the photos: two styled texts (one moved, zoomed and turned
// by the host's messages) and two stickers placed by the fingers, as the preview shows them.
void userEdits(ExportRun& run, const std::string& first) {
  auto style = [](const char* name) {
    return kContent / "bundles" / (std::string(name) + ".bundle");
  };
  run.texts = {{style("style_sunset"),
                first,
                {{"OnTextColorChange", "#FFD700?#FF4081"}, {"YPosition", "-380"}}},
               {style("style_headline"),
                "Best Day",
                {{"ShadowColor", "#000000AA"},
                 {"Zoom", "13"},
                 {"Rotate", "-12"},
                 {"XPosition", "40"},
                 {"YPosition", "330"}}}};
  run.stickers = {{style("sticker_heart"), {-200, 150, 1.6, 25}},
                  {style("sticker_star"), {220, -150, 0.8, -40}}};
}

TEST_F(Flow, TheVideoShowsTheUsersTextsAndStickersWhereThePreviewDoes) {
  expectVideoMatchesPreview(record("4", "14", false), {0.5, 2.0},
                            [](ExportRun& run) { userEdits(run, "Anna 30"); });
}

// In 4:5 and 16:9 the fingers drag a magenta text over a tinted photo (which has no magenta):
// the video shows it where the preview does, and the preview where the finger left it over the
// picture on the screen.
TEST_F(Flow, InEveryAspectATextGoesWhereTheFingerLeftItOverThePicture) {
  struct Case {
    const char* aspect;
    engine::Vec2 to;  // editor units, where the finger drags the text
  };
  for (Case c : {Case{"1", {150, -250}}, Case{"3", {-420, 160}}}) {
    SCOPED_TRACE(::testing::Message() << "aspect " << c.aspect);
    orvel::UserData r = record("4", "6", false);
    r.imagesPath.resize(1);
    r.TransitionBundlePath.clear();
    r.TransitionPrefabName.clear();
    r.FilterBundlePath = (kContent / "bundles" / "filter_tint.bundle").string();
    r.FilterPrefabName = "TintedPhoto";
    r.IsUserPlusModual = "1";
    r.CurrentSize = c.aspect;
    const orvel::Aspect aspect = *orvel::parseAspect(c.aspect);
    expectVideoMatchesPreview(
        r, {0.5},
        [&](ExportRun& run) {
          run.texts = {{kContent / "bundles" / "style_headline.bundle",
                        "Anna",
                        {{"OnTextColorChange", "#FF00FF"}},
                        {c.to.x, c.to.y, 1, 0}}};
        },
        [&](orvel::Core&, const engine::PixelImage& picture) {
          // Where the finger is over the picture as the screen shows it: the editor surface's
          // point in the aspect's projector, as a share of its rect.
          orvel::Projector* p = orvel::Projector::instance;
          auto* control = sticker::EditText::TextControll::instance;
          ASSERT_TRUE(p && control);
          engine::Object& shown =
              orvel::byAspect(aspect, p->PreviewProjector_720X1280, p->PreviewProjector_720X900,
                              p->PreviewProjector_720X720, p->PreviewProjector_1280X720)
                  ->object();
          ASSERT_TRUE(shown.activeInHierarchy());
          const engine::Vec2 at =
              engine::PointerGeometry::localToLocal(control->_RawImage->object(), shown, c.to);
          const engine::Rect rect = shown.transform().rect();
          const double fx = (at.x - rect.x) / rect.width, fy = 1 - (at.y - rect.y) / rect.height;
          double sx = 0, sy = 0, n = 0;
          for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
              if (const engine::Rgba8 px = picture.at(x, y); px.r > 200 && px.g < 60 && px.b > 200)
                sx += x, sy += y, ++n;
          ASSERT_GT(n, 500) << "no magenta text in the picture";
          EXPECT_NEAR(sx / n / picture.width, fx, 0.04);
          EXPECT_NEAR(sy / n / picture.height, fy, 0.04);
        });
  }
}

// A finger drags the user video's picture to the right on the preview: the video shows it
// moved by as much, its content where the unmoved video had it 160 pixels further left.
TEST_F(Flow, AUserVideoDraggedOnThePreviewIsMovedInTheVideo) {
  // A portrait clip fitted: in 9:16 it fills the picture, in 16:9 it stands in its middle 405
  // columns. The finger's 160 editor units are 160 pixels of a 720-line video in either; the
  // region is inside the clip in both frames.
  struct Case {
    const char* aspect;
    int width, height;
    int left, right, top, bottom;  // the region compared, in the moved frame
  };
  for (const Case& c :
       {Case{"0", 720, 1280, 240, 680, 200, 1080}, Case{"3", 1280, 720, 600, 840, 40, 680}}) {
    SCOPED_TRACE(c.aspect);
    orvel::UserData r = record("0", "1", false);
    r.imagesPath.clear();
    r.TransitionBundlePath.clear();
    r.TransitionPrefabName.clear();
    r.SongPath.clear();
    r.AudioStartTime.clear();
    r.AudioEndTime.clear();
    r.CurrentSize = c.aspect;
    r.IsVideo = "1";
    r.VideoPath = (kContent / "videos" / "portrait.mp4").string();
    r.videoStartPosition = "0";
    r.videoEndPosition = "1000";
    std::vector<std::vector<std::uint8_t>> frames;
    for (double dx : {0.0, 160.0}) {
      start(true, {.quality = "720", .apiLevel = 24});
      ExportRun run(*core, *host, r);
      run.video = {dx, 0, 1, 0};
      std::optional<fs::path> saved = run.run();
      ASSERT_TRUE(saved) << run.error();
      frames.push_back(videoFrame(*saved, 15, c.width, c.height, dir / "frame.rgba"));
      host.reset();
      core.reset();
      fs::remove(*saved);
    }
    ASSERT_EQ(frames[0].size(), static_cast<std::size_t>(c.width) * c.height * 4);
    ASSERT_EQ(frames[1].size(), frames[0].size());
    // Mean difference over the region of the moved picture against the unmoved one shifted.
    auto against = [&](int shift) {
      double sum = 0;
      int n = 0;
      for (int y = c.top; y < c.bottom; y += 2)
        for (int x = c.left; x < c.right; ++x)
          for (int k = 0; k < 3; ++k, ++n) {
            const std::size_t row = static_cast<std::size_t>(y) * c.width;
            sum += std::abs(int(frames[1][(row + x) * 4 + k]) -
                            int(frames[0][(row + x - shift) * 4 + k]));
          }
      return sum / n;
    };
    EXPECT_LT(against(160), 3.0);
    EXPECT_GT(against(0), 4 * against(160) + 2);
  }
}

TEST_F(Flow, AnotherTextGivesAnotherPictureWhereTheTextIs) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (const char* text : {"Anna 30", "Ben 40"}) {
    start(true, {.quality = "720", .apiLevel = 24});
    ExportRun run(*core, *host, record("4", "5", false));
    userEdits(run, text);
    std::optional<fs::path> saved = run.run();
    ASSERT_TRUE(saved) << run.error();
    frames.push_back(videoFrame(*saved, 10, 720, 1280, dir / "frame.rgba"));
    host.reset();
    core.reset();
    fs::remove(*saved);
  }
  ASSERT_EQ(frames[0].size(), frames[1].size());
  // Rows of the first text (editor y -380: 1020 from the top, give or take its height) differ;
  // the rest of the picture is the same composition.
  auto rowsDiffer = [&](int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 720; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::size_t i = (static_cast<std::size_t>(y) * 720 + x) * 4 + c;
          sum += std::abs(int(frames[0][i]) - int(frames[1][i]));
        }
    return sum / ((bottom - top) * 720.0 * 3);
  };
  EXPECT_GT(rowsDiffer(980, 1060), 4.0);
  EXPECT_LT(rowsDiffer(0, 200), 1.0);
}

// The zoom-cut transition flashes its background with the beat. The song's kicks (0.6, 1.2 and
// 1.8 s into it) show about 0.13 s later, the analyser's window and a frame: frames on the flashes
// and half-way between them.
TEST_F(Flow, TheVideoBeatsWhereThePreviewBeats) {
  orvel::UserData r = record("0.3", "2.3", false);
  r.SongPath = (kContent / "songs" / "beat_75s.wav").string();
  r.TransitionBundlePath = (kContent / "bundles" / "transition_zoom.bundle").string();
  r.TransitionPrefabName = "ZoomCut";
  expectVideoMatchesPreview(r, {0.45, 0.75, 1.05, 1.35, 1.65});
}

// Both particle templates together carry every synchronizer kind. Recorded with a beat song and
// with silence, their videos are the same picture until the song's first kick and differ on
// every kick after it.
TEST_F(Flow, TheVideoMovesWithTheSongAndSitsStillInSilence) {
  const fs::path silence = dir / "silence.wav";
  ASSERT_EQ(engine::test::runCommand(
                "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 5 " + quote(silence))
                .status,
            0);
  for (const char* name : {"Pulse", "Meter"}) {
    SCOPED_TRACE(name);
    std::vector<std::vector<std::vector<std::uint8_t>>> videos;
    for (const fs::path& song : {kContent / "songs" / "beat_75s.wav", silence}) {
      orvel::UserData r = record("0.3", "2.3", false);
      r.imagesPath.clear();
      r.TransitionBundlePath.clear();
      r.TransitionPrefabName.clear();
      r.ParticleBundlePath =
          (kContent / "bundles" /
           ("particle_" + std::string(name == std::string("Pulse") ? "pulse" : "meter") +
            ".bundle"))
              .string();
      r.PrefabName = name;
      r.SongPath = song.string();
      host.reset();
      core.reset();
      start(true, {.quality = "360", .apiLevel = 24});
      core->render()->setScreenDrawn(false);
      ExportRun run(*core, *host, r);
      std::optional<fs::path> saved = run.run();
      ASSERT_TRUE(saved) << run.error();
      videos.push_back(videoFrames(*saved, 180, 320, dir / "frames.rgba"));
      fs::remove(*saved);
    }
    ASSERT_EQ(videos[0].size(), 60u);
    ASSERT_EQ(videos[1].size(), 60u);
    std::vector<double> mean;
    for (std::size_t f = 0; f < 60; ++f) mean.push_back(compare(videos[0][f], videos[1][f]).mean);
    std::ostringstream log;
    for (double m : mean) log << " " << std::fixed << std::setprecision(2) << m;
    SCOPED_TRACE("mean difference per frame:" + log.str());
    if (std::getenv("KEEP")) std::cerr << name << ":" << log.str() << "\n";
    // The cut starts 0.3 s before the first kick: frames 9, 27 and 45 hold the kicks, which show
    // within five frames (the analyser's window and the frame step). Before the first, only the
    // encoder's look-ahead at the frames to come tells the two apart.
    for (int f = 0; f < 9; ++f) EXPECT_LT(mean[f], 0.5) << "frame " << f;
    for (int kick : {9, 27, 45}) {
      double most = 0;
      for (int f = kick; f < kick + 6; ++f) most = std::max(most, mean[f]);
      EXPECT_GT(most, 5.0) << "kick at frame " << kick;
    }
  }
}

// The song a user picks for a slideshow plays its range over and over in the video, as in the
// preview, rather than on to the song's end.
TEST_F(Flow, ASlideshowVideoPlaysThePickedRangeOfItsSongOverAndOver) {
  start(true, {.quality = "360", .apiLevel = 24});
  core->render()->setScreenDrawn(false);
  const std::string song = (kContent / "songs" / "beat_20s.wav").string();
  orvel::cli::CompositionMessages slideshow;
  slideshow.readyCall = "SlideshowLoaded";
  slideshow.stages = {
      {{"LoadSlideshow", "ChangeImages", (kContent / "photos" / "landscape.jpg").string()},
       {"LoadSlideshow", "LoadThemeFromStorage",
        (kContent / "bundles" / "slideshow_memories.bundle").string() + "?Memories?" + song +
            "?1?3"}},
      {{"MusicSelectFromSDCard", "GetSelectedMusicPath", song + "?2.25?5.5"}}};
  ExportRun run(*core, *host, slideshow);
  std::optional<fs::path> saved = run.run();
  ASSERT_TRUE(saved) << run.error();
  // 3.25 s of the song, then the same again: six and a half beats, so the song running on would
  // put its beats half a beat away from the range's.
  const std::vector<float> range = engine::test::decodeMono(song, dir / "range.pcm", 2.25, 3);
  for (double at : {0.0, 3.25}) {
    SCOPED_TRACE(::testing::Message() << "from " << at << " s");
    const std::vector<float> sound = engine::test::decodeMono(*saved, dir / "sound.pcm", at, 3);
    // Within two frames (2940 samples): the range starts over on the frame that reaches its end.
    auto [lag, match] = engine::test::bestLag(range, sound, 2940);
    EXPECT_GT(match, 0.9) << "best lag " << lag;
  }
}

// Themes: the preview's pictures against the video's at the same times into the theme, and the
// user's texts in the video as they were looked at once (tests/reference/themes).
struct TextPlace {
  const char* reference;
  engine::test::Region where;  // in the video's frame
};
void expectTextsAsReferenced(const fs::path& video, double at, int width, int height,
                             std::initializer_list<TextPlace> texts) {
  const engine::PixelImage frame = engine::test::decodeFrame(video, at, width, height);
  ASSERT_FALSE(frame.empty());
  for (const TextPlace& t : texts)
    EXPECT_TRUE(engine::test::matchesReference(engine::test::crop(frame, t.where), t.reference,
                                               engine::test::kVideoFrameTolerance));
}

const std::string kUsersTexts = R"({"Bdate": "7", "Bmonth": "March", "data": ["Maya"]})";

std::string photoPaths(std::initializer_list<const char*> names) {
  std::string out;
  for (const char* n : names)
    out += (out.empty() ? "" : "?") + (kContent / "photos" / (std::string(n) + ".jpg")).string();
  return out;
}

TEST_F(Flow, ASlideshowVideoMatchesThePreviewAndShowsTheUsersTexts) {
  const std::string song = (kContent / "songs" / "beat_20s.wav").string();
  orvel::cli::CompositionMessages slideshow;
  slideshow.readyCall = "SlideshowLoaded";
  slideshow.stages = {
      {{"LoadSlideshow", "ChangeImages", photoPaths({"landscape", "portrait_rotated"})},
       {"LoadSlideshow", "LoadThemeFromStorage",
        (kContent / "bundles" / "slideshow_memories.bundle").string() + "?Memories?" + song +
            "?1?3"}},
      {{"VideoMakerData", "EditText", kUsersTexts}}};
  fs::path video;
  // The first photo coming in, the second sliding over it, the second alone.
  expectVideoMatchesPreview(slideshow, {0.5, 2.6, 4.0}, {}, {}, 720, 1280, &video);
  ASSERT_FALSE(video.empty());
  expectTextsAsReferenced(video, 0.5, 720, 1280,
                          {{"themes/memories_name", {160, 95, 400, 70}},
                           {"themes/memories_date", {250, 1110, 220, 146}}});
}

TEST_F(Flow, AGridVideoMatchesThePreviewInEitherVariantAndShowsTheUsersText) {
  // The photo crosses the variant's canvas and comes back; the variant decides the shape.
  const std::string themes = std::string(SLIDESHOW_TEST_BUNDLES) + "/test_themes.bundle";
  const std::string song = (kContent / "songs" / "beat_20s.wav").string();
  struct Case {
    const char* variant;
    int width, height;
    const char* reference;
  };
  for (const Case& c : {Case{"1", 720, 1280, "themes/grid_portrait_white_text"},
                        Case{"3", 720, 720, "themes/grid_square_black_text"}}) {
    SCOPED_TRACE(::testing::Message() << "variant " << c.variant);
    orvel::cli::CompositionMessages grid;
    grid.readyCall = "SlideshowLoaded";
    grid.stages = {
        {{"LoadSlideshow", "ChangeImages", photoPaths({"portrait"})},
         {"LoadSlideshow", "LoadThemeFromStorage", themes + "?GridShort?" + song + "?1?1"}},
        {{"LoadSlideshow", "changeThemeOriantaionAndColor", c.variant}},
        {{"VideoMakerData", "EditText", kUsersTexts}}};
    fs::path video;
    expectVideoMatchesPreview(grid, {0.5, 1.2, 2.2}, {}, {}, c.width, c.height, &video);
    ASSERT_FALSE(video.empty());
    expectTextsAsReferenced(video, 1.0, c.width, c.height,
                            {{c.reference, {60, c.height - 110, 600, 80}}});
    host.reset();
    core.reset();
  }
}

TEST_F(Flow, ADripVideoMatchesThePreviewAndShowsTheUsersTexts) {
  orvel::SlideShowUserData record{(kContent / "bundles" / "drip_splash.bundle").string(), "Splash",
                                  (kContent / "songs" / "quiet_bass_20s.wav").string()};
  orvel::cli::CompositionMessages drip;
  drip.readyCall = "SlideshowLoaded";
  drip.stages = {{{"LoadSlideshow", "ChangeImages", photoPaths({"landscape", "portrait"})},
                  {"LoadDripData", "LoadDripTheme", orvel::toJson(record)}},
                 {{"LoadSlideshow", "DripSetPath", photoPaths({"portrait_rotated"})}},
                 {{"VideoMakerData", "EditText", kUsersTexts}}};
  fs::path video;
  expectVideoMatchesPreview(drip, {0.5, 3.0, 7.0}, {}, {}, 720, 1280, &video);
  ASSERT_FALSE(video.empty());
  expectTextsAsReferenced(
      video, 7.0, 720, 1280,
      {{"themes/drip_name", {20, 25, 680, 80}}, {"themes/drip_date", {210, 1210, 300, 60}}});
}

}  // namespace
