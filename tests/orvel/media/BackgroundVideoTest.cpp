// The background video in the real preview scene, driven by host messages as the app drives it:
// the user's clip is shown under the template in the chosen mode and range, the zoom slider gets
// its range, and a clip that cannot be played ends the load with the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Command.h"
#include "PictureCompare.h"
#include "SoundCompare.h"
#include "Wait.h"
#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSource.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "orvel/app/Core.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/preview/VCR.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace orvel;

namespace {

// Clips made by the ffmpeg tool: a moving test pattern with a rising tone, 30 fps, 3 s.
struct Clips {
  fs::path dir;
  fs::path landscape, sideways, audioOnly, corrupt, truncated;
  Clips() {
    dir = orvel::test::scratchDir("orvel-video-clips");
    const std::string src =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=30:duration=3 "
        "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*(200+150*t)*t):s=44100:d=3\" ";
    landscape = dir / "landscape.mp4";
    make(src + "-c:v libx264 -pix_fmt yuv420p -g 30 -c:a aac '" + landscape.string() + "'");
    // Stored 320 x 180 and shown turned a quarter clockwise, as phones store portrait clips.
    sideways = dir / "sideways.mp4";
    make("ffmpeg -v error -nostdin -y -i '" + landscape.string() +
         "' -c copy -metadata:s:v:0 rotate=270 '" + sideways.string() + "'");
    audioOnly = dir / "tone.mp4";
    make("ffmpeg -v error -nostdin -y -i '" + landscape.string() + "' -vn -c:a copy '" +
         audioOnly.string() + "'");
    corrupt = dir / "corrupt.mp4";
    std::ofstream(corrupt) << std::string(4096, 'x');
    // The first half of a file whose index is at its end.
    truncated = dir / "truncated.mp4";
    auto size = fs::file_size(landscape);
    fs::copy_file(landscape, truncated, fs::copy_options::overwrite_existing);
    fs::resize_file(truncated, size / 2);
  }
  static void make(const std::string& command) {
    auto r = engine::test::runCommand(command + " 2>&1");
    if (r.status != 0) ADD_FAILURE() << command << ": " << r.out;
  }
};

const Clips& clips() {
  static Clips c;
  return c;
}

std::string probe(const fs::path& file, const std::string& stream, const std::string& entries) {
  return engine::test::runCommand("ffprobe -v error -select_streams " + stream +
                                  " -count_packets -show_entries stream=" + entries +
                                  " -of csv=p=0 '" + file.string() + "'")
      .out;
}

// The best normalised correlation of b against a within +-range samples.
double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int range) {
  double best = -2;
  for (int lag = -range; lag <= range; lag += 8)
    best = std::max(best, engine::test::correlation(a, b, lag));
  return best;
}

struct BackgroundVideo : ::testing::Test {
  std::unique_ptr<Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  // The template's song; empty: the built-in song, so the video keeps its own sound.
  std::string song = "beat_20s.wav";
  // The composition's aspect code.
  std::string aspect = "0";
  fs::path dataDir;

  void SetUp() override {
    if (!engine::test::onPath("ffmpeg") || !engine::test::onPath("ffprobe"))
      FAIL() << "ffmpeg and ffprobe must be on PATH";
    clips();
    CoreOptions o;
    o.dataDir = orvel::test::scratchDir("orvel-video");
    dataDir = o.dataDir;
    o.screenWidth = 720;
    o.screenHeight = 1280;
    core = std::make_unique<Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
    // The template the video goes under: a cut of the sample song, no particle, so that the
    // composition is the clip alone.
    UserData r;
    if (!song.empty()) r.SongPath = (fs::path(ORVEL_CONTENT_DIR) / "songs" / song).string();
    r.AudioStartTime = "0";
    r.AudioEndTime = "5";
    r.CurrentSize = aspect;
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", toJson(r));
    engine::test::stepUntil([&] { return last("TemplateLoaded") != nullptr; }, [&] { frames(1); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  std::string probe(const fs::path& file, const std::string& stream, const std::string& entries) {
    return ::probe(file, stream, entries);
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  const engine::HostCall* last(const std::string& method) const {
    const engine::HostCall* found = nullptr;
    for (auto& c : calls->calls)
      if (c.method == method) found = &c;
    return found;
  }
  void loadVideo(const fs::path& clip, const std::string& start, const std::string& end) {
    send("SelectVideo", "LoadVideoToLyrics", clip.string() + "?" + start + "?" + end);
    engine::test::stepUntil([&] { return last("VideoZoomSliderValue") || last("LoadFailed"); },
                            [&] { frames(1); });
  }
  engine::VideoSource* player() const { return VCR::instance->_mediaPlayer.get(); }
  // Chooses the export as the app does (a platform that records the sound with the picture) and
  // steps until the recording is handed over; returns the file.
  fs::path exportNow() {
    send("SettingController", "checkAndroidVersion", "29");
    send("SettingController", "OnSelectQuality", "720");
    engine::test::stepUntil([&] { return last("WithAudiocreateVideo") || last("ExportFailed"); },
                            [&] { frames(1); });
    EXPECT_EQ(last("ExportFailed"), nullptr) << last("ExportFailed")->args.back();
    const engine::HostCall* done = last("WithAudiocreateVideo");
    if (!done || done->args.size() < 3) return {};
    return fs::path(done->args[1]) / done->args[2];
  }
  engine::PixelImage composition(const std::string& code) {
    auto texture = Projector::instance->textureFor(*parseAspect(code));
    EXPECT_TRUE(texture);
    return core->render()->readTexture(*texture);
  }
};

TEST_F(BackgroundVideo, AFittedClipPlaysItsRangeUnderTheTemplateAndGetsItsZoomRange) {
  loadVideo(clips().landscape, "500.0", "2500.0");
  ASSERT_EQ(last("LoadFailed"), nullptr) << last("LoadFailed")->args[3];
  ExportController& ec = *ExportController::instance;
  EXPECT_TRUE(ec.IsSelectedVideo);
  EXPECT_EQ(ec.OriginalVidePath, clips().landscape.string());
  EXPECT_FLOAT_EQ(ec.TotalVideoLength, 2);
  EXPECT_EQ(ec._ScaleMode, "ScaleToFit");
  EXPECT_EQ(ec._VideoRendererHeightWight, (engine::Vec2{720, 405}));
  EXPECT_EQ(ec._VideoRendererBackHeightWight, (engine::Vec2{320, 180}));
  EXPECT_EQ(ec._VideoRendererBackScale, (engine::Vec3{8, 8, 8}));
  // A 16:9 clip fitted in 9:16: widths equal, 405 below the canvas's 1280, by height.
  const engine::HostCall* zoom = last("VideoZoomSliderValue");
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->args, (std::vector<std::string>{"currentActivity", "405", "1280"}));
  EXPECT_FALSE(SettingController::instance->ZoomDependencyOnWidth);
  EXPECT_FALSE(TemplateLoader::instance->IsDataLoading);
  EXPECT_FALSE(SettingController::instance->_MyLoadingPanel->activeSelf());

  // The range plays from its start: the shown picture is the clip's own at the player's time.
  frames(15);
  const double t = player()->currentTimeMs();
  EXPECT_GE(t, 500);
  EXPECT_LT(t, 1500);
  engine::PixelImage shown = composition("0");
  ASSERT_EQ(shown.width, 720);
  ASSERT_EQ(shown.height, 1280);
  engine::PixelImage source = engine::test::decodeFrame(clips().landscape, t / 1000, 720, 405);
  const engine::test::Region picture{0, (1280 - 405) / 2, 720, 405};
  EXPECT_GT(engine::test::blockPsnr(shown, picture, source, {0, 0, 720, 405}), 25);
  // Another time of the clip is another picture: the comparison tells the times apart.
  engine::PixelImage other = engine::test::decodeFrame(clips().landscape, 2.4, 720, 405);
  EXPECT_LT(engine::test::blockPsnr(shown, picture, other, {0, 0, 720, 405}), 22);

  // The slider's value is the fitted picture's height: it grows about the middle, and the export
  // state keeps the size the export gives that picture.
  send("SettingController", "VideoSizeChange", "810");
  frames(2);
  EXPECT_NEAR(ec.RawImageWidth, 1440, 0.5);
  EXPECT_NEAR(ec.RawImageHeight, 810, 0.5);
  engine::PixelImage zoomed = composition("0");
  engine::PixelImage middle =
      engine::test::decodeFrame(clips().landscape, player()->currentTimeMs() / 1000, 1440, 810);
  // The middle half of the zoomed clip fills the canvas's width.
  const engine::test::Region half{360, 0, 720, 810};
  EXPECT_GT(engine::test::blockPsnr(zoomed, {0, (1280 - 810) / 2, 720, 810}, middle, half), 25);
}

TEST_F(BackgroundVideo, ThePreviewEndsWithTheRangeHoldingTheClipAndAReplayStartsItOver) {
  loadVideo(clips().landscape, "500", "1500");
  ASSERT_EQ(last("LoadFailed"), nullptr) << last("LoadFailed")->args.back();
  SettingController& settings = *SettingController::instance;
  engine::test::stepUntil([&] { return settings.isThemeComplate; }, [&] { frames(1); });
  ASSERT_TRUE(settings.isThemeComplate);
  frames(2);
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_EQ(core->world().clock().timeScale(), 0);
  const double held = player()->currentTimeMs();
  EXPECT_NEAR(held, 1500, 100);
  frames(5);
  EXPECT_EQ(player()->currentTimeMs(), held);
  ASSERT_TRUE(settings.ReplayButton_MainPreview->activeSelf());
  settings.ReplayButton_MainPreview->getComponent<engine::Button>()->press();
  frames(2);
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_LT(player()->currentTimeMs(), 700);
  EXPECT_GE(player()->currentTimeMs(), 500);
  EXPECT_EQ(core->world().clock().timeScale(), 1);
}

TEST_F(BackgroundVideo, ASidewaysPhoneClipIsShownUprightAndFilled) {
  send("SelectVideo", "Fill", "");  // chosen before: a new video starts in the mode last chosen
  loadVideo(clips().sideways, "0", "2000");
  ASSERT_EQ(last("LoadFailed"), nullptr) << last("LoadFailed")->args[3];
  ExportController& ec = *ExportController::instance;
  EXPECT_EQ(ec._ScaleMode, "ScaleAndCrop");
  EXPECT_EQ(ec._VideoRendererBackHeightWight, (engine::Vec2{180, 320}));
  // Fill of a 9:16 clip in 9:16: the whole frame.
  EXPECT_EQ(ec._VideoRendererHeightWight, (engine::Vec2{720, 1280}));
  frames(10);
  const double t = player()->currentTimeMs();
  engine::PixelImage shown = composition("0");
  engine::PixelImage source = engine::test::decodeFrame(clips().sideways, t / 1000, 720, 1280);
  EXPECT_GT(engine::test::blockPsnr(shown, {0, 0, 720, 1280}, source, {0, 0, 720, 1280}), 25);
}

struct OwnSound : BackgroundVideo {
  OwnSound() { song.clear(); }
};

TEST_F(OwnSound, ASongPickedOverTheVideoBecomesItsSoundAndStartsThePreviewOver) {
  loadVideo(clips().landscape, "500", "2500");
  ASSERT_EQ(last("LoadFailed"), nullptr) << last("LoadFailed")->args.back();
  frames(20);
  EXPECT_FALSE(player()->muted);  // the clip's own sound
  EXPECT_GT(player()->currentTimeMs(), 1000);
  send("SelectMusic", "GetSelectedMusicPath",
       (fs::path(ORVEL_CONTENT_DIR) / "songs" / "beat_20s.wav").string() + "?2?6");
  engine::test::stepUntil([&] { return SelectMusic::instance->isSoundLoaded && player()->muted; },
                          [&] { frames(1); });
  frames(2);
  EXPECT_TRUE(player()->muted);
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_LT(player()->currentTimeMs(), 700);  // from the range's start again
  engine::AudioSource* song = SelectMusic::songPlayer();
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(song->isPlaying());
  EXPECT_FALSE(song->mute);
  EXPECT_NEAR(song->time(), 2.1, 0.1);  // the cut's start, a few frames on
}

// What the MP4 shows and sounds like, read back by the ffmpeg tools: the clip's range under the
// template at the right times, placed as in the preview, for 30 fps and the range's length.
struct ExportCase {
  const char* what;
  bool sideways;
  const char* mode;    // the fit button pressed before the load ("" for fit)
  double start, end;   // the range, ms
  const char* effect;  // a video effect bundle over the clip, or ""
};

void checkExport(BackgroundVideo& t, const ExportCase& c, bool ownSound) {
  const fs::path clip = c.sideways ? clips().sideways : clips().landscape;
  if (*c.mode) t.send("SelectVideo", c.mode, "");
  t.loadVideo(clip, engine::cat(c.start), engine::cat(c.end));
  ASSERT_EQ(t.last("LoadFailed"), nullptr) << t.last("LoadFailed")->args.back();
  if (*c.effect) {
    t.send("TemplateLoader", "LoadVideoEffect",
           (fs::path(ORVEL_CONTENT_DIR) / "bundles" / c.effect).string() + "?" +
               (std::string(c.effect) == "effect_cool.bundle" ? "Cool" : "Warm"));
    t.frames(10);
  }
  // The preview's picture now, to hold against the export's at the same time of the clip.
  t.frames(20);
  const double previewMs = t.player()->currentTimeMs();
  const engine::PixelImage preview = t.composition(t.aspect);
  const AspectInfo& size = aspectInfo(*parseAspect(t.aspect));
  const int W = size.width, H = size.height;
  const fs::path out = t.exportNow();
  ASSERT_FALSE(out.empty());
  ASSERT_TRUE(fs::exists(out));
  const double seconds = (c.end - c.start) / 1000;
  // 30 fps, the range's length within one frame, picture and sound.
  const std::string video = t.probe(out, "v:0", "width,height,r_frame_rate,nb_read_packets");
  EXPECT_EQ(video, engine::cat(W, ",", H, ",30/1,", std::lround(seconds * 30), "\n"));
  const std::string audio = t.probe(out, "a:0", "codec_name,duration");
  ASSERT_EQ(audio.substr(0, 4), "aac,");
  EXPECT_NEAR(std::stod(audio.substr(4)), seconds, 1.0 / 30 + 0.03);

  // Frames at fixed times against the clip at the range's matching time, in the region the
  // clip fills (fit: the 16:9 clip as wide as the canvas, across its middle; fill of a clip of
  // the canvas's shape: all of it).
  const bool fit = !*c.mode;
  const engine::test::Region region =
      fit ? engine::test::Region{0, (H - W * 9 / 16) / 2, W, W * 9 / 16}
          : engine::test::Region{0, 0, W, H};
  for (double at : {0.5, seconds - 0.5}) {
    SCOPED_TRACE(at);
    engine::PixelImage got = engine::test::decodeFrame(out, at, W, H);
    engine::PixelImage want =
        engine::test::decodeFrame(clip, c.start / 1000 + at, region.width, region.height);
    if (got.empty() || want.empty()) return;
    if (std::string(c.effect) == "effect_cool.bundle") {
      // The cool grade keeps blue and takes a quarter of the red: the red mean shows it.
      double gotRed = 0, wantRed = 0;
      for (int y = 0; y < region.height; y += 4)
        for (int x = 0; x < region.width; x += 4) {
          gotRed += got.at(region.x + x, region.y + y).r;
          wantRed += want.at(x, y).r;
        }
      EXPECT_NEAR(gotRed / wantRed, 0.75, 0.06);
    } else {
      EXPECT_GT(engine::test::blockPsnr(got, region, want, {0, 0, region.width, region.height}),
                25);
    }
  }
  // Preview and export agree: the same picture at the same time of the clip, backdrop and all.
  if (!*c.effect) {
    engine::PixelImage exported =
        engine::test::decodeFrame(out, (previewMs - c.start) / 1000, W, H);
    if (!exported.empty()) {
      EXPECT_GT(engine::test::blockPsnr(preview, {0, 0, W, H}, exported, {0, 0, W, H}), 30);
    }
  }
  // The sound: the clip's own range, or the song's cut.
  std::vector<float> want =
      ownSound ? engine::test::decodeMono(clip, t.dataDir / "want.pcm", c.start / 1000, seconds)
               : engine::test::decodeMono(fs::path(ORVEL_CONTENT_DIR) / "songs" / "beat_20s.wav",
                                          t.dataDir / "want.pcm", 0, seconds);
  std::vector<float> got = engine::test::decodeMono(out, t.dataDir / "got.pcm");
  EXPECT_GT(bestCorrelation(want, got, 1470), 0.9);
}

TEST_F(BackgroundVideo, TheExportRecordsTheFittedRangeUnderTheTemplateWithTheSongsCut) {
  checkExport(*this, {"landscape, fit, song", false, "", 500, 2500, ""}, false);
}

TEST_F(BackgroundVideo, TheExportShowsTheVideoEffectOverTheClip) {
  checkExport(*this, {"landscape, fit, cool effect", false, "", 0, 1500, "effect_cool.bundle"},
              false);
}

TEST_F(OwnSound, TheExportOfASidewaysClipFilledRecordsItsWholeRangeWithItsOwnSound) {
  checkExport(*this, {"sideways, fill, own sound", true, "Fill", 300, 2800, ""}, true);
}

struct WideVideo : BackgroundVideo {
  WideVideo() { aspect = "3"; }
};

// 16:9 has no template variant, but it has its own video texture, which the effect draws.
TEST_F(WideVideo, AWideExportShowsTheFittedClipAsThePreviewDoes) {
  checkExport(*this, {"landscape, fit, song, 16:9", false, "", 500, 2500, ""}, false);
}

TEST_F(WideVideo, AWideExportShowsTheVideoEffectOverTheClip) {
  checkExport(*this,
              {"landscape, fit, cool effect, 16:9", false, "", 0, 1500, "effect_cool.bundle"},
              false);
}

TEST_F(BackgroundVideo, AClipThatCannotBePlayedEndsTheLoadWithTheReason) {
  struct Case {
    const char* what;
    std::string descriptor;
    std::string reason;  // a part of the LoadFailed reason
  };
  const Clips& c = clips();
  const Case cases[] = {
      {"missing file", (c.dir / "none.mp4").string() + "?0?1000", "none.mp4"},
      {"corrupt file", c.corrupt.string() + "?0?1000", "corrupt.mp4"},
      {"truncated file", c.truncated.string() + "?0?1000", "truncated.mp4"},
      {"audio only", c.audioOnly.string() + "?0?1000", "tone.mp4"},
      {"range past the clip's end", c.landscape.string() + "?0?9000", "videoEndPosition"},
      {"start past the clip's end", c.landscape.string() + "?5000?9000", "videoStartPosition"},
      {"start after end", c.landscape.string() + "?2000?1000", "videoEndPosition"},
      {"start not a number", c.landscape.string() + "?abc?1000", "videoStartPosition"},
      {"negative end", c.landscape.string() + "?0?-5", "videoEndPosition"},
      {"two fields", c.landscape.string() + "?0", "path?videoStartPosition?videoEndPosition"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    calls->calls.clear();
    send("SelectVideo", "LoadVideoToLyrics", k.descriptor);
    engine::test::stepUntil([&] { return last("LoadFailed") != nullptr; }, [&] { frames(1); },
                            std::chrono::seconds(20));
    const engine::HostCall* failed = last("LoadFailed");
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(failed->args.size(), 4u);  // after the activity
    EXPECT_EQ(failed->args[1], "video");
    EXPECT_NE(failed->args[3].find(k.reason), std::string::npos) << failed->args[3];
    // The load ended: the panel closed, the footer back, no video selected for an export.
    EXPECT_NE(last("EnableFooter"), nullptr);
    EXPECT_EQ(last("VideoZoomSliderValue"), nullptr);
    EXPECT_FALSE(SettingController::instance->_MyLoadingPanel->activeSelf());
    EXPECT_FALSE(TemplateLoader::instance->IsDataLoading);
    EXPECT_FALSE(ExportController::instance->IsSelectedVideo);
  }
}

}  // namespace
