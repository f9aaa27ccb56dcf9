/*
 * Drives a whole Core through the preview scene: tests post host messages, step frames, then read
 * the scene's components and the calls that went back to the host. The fixture builds the core,
 * records host calls in memory and loads _PreviewScreen before a test body runs. A typical test
 * posts a JSON record to TemplateLoader and then reads the singletons: ExportController for the
 * cut and aspect, SelectMusic for the song, Projector for the textures. Frames must be stepped
 * between a message and the check of its effect. A frame is 1/30 s, so 60 frames stand for two
 * seconds.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "Command.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiRawImage.h"
#include "orvel/app/Core.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

using namespace orvel;

namespace {

const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

struct Preview : ::testing::Test {
  std::unique_ptr<Core> core;
  // Shared with the core's host, so the test can read what the core sent while the core still
  // writes to it.
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  void SetUp() override {
    CoreOptions o;
    // The test's name in the path keeps tests from sharing saved data, and clearing the directory
    // drops what an earlier run left there.
    o.dataDir = std::filesystem::temp_directory_path() /
                ("orvel-preview-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(o.dataDir);
    core = std::make_unique<Core>(o);
    // Set before the scene loads, so that calls made during loading are recorded too.
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  // Counts since SetUp, as the record is not cleared between steps. A test that cares about one
  // step takes the count before it and compares.
  int count(const std::string& method) const {
    int n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  // Builds the JSON that LoadWholeData takes. An empty particle or song leaves its fields unset.
  // The size is the aspect code: 0 is 9:16, 1 is 4:5, 2 is square and 3 is landscape.
  static std::string record(const std::string& particle, const std::string& song,
                            const std::string& start, const std::string& end,
                            const std::string& size = "0") {
    UserData r;
    if (!particle.empty()) {
      r.ParticleBundlePath = (kContent / "bundles" / (particle + ".bundle")).string();
      // The prefab name must match the bundle; a name other than these two falls through to Night.
      r.PrefabName = particle == "particle_sparkle"  ? "Sparkle"
                     : particle == "particle_hearts" ? "Hearts"
                                                     : "Night";
    }
    // An absolute song path replaces the content directory when joined with /, which lets a test
    // pass a file from the temporary directory.
    if (!song.empty()) r.SongPath = (kContent / "songs" / song).string();
    r.AudioStartTime = start;
    r.AudioEndTime = end;
    r.CurrentSize = size;
    r.IsVideo = "0";
    return toJson(r);
  }
  // Null both when there is no controller and when no particle is loaded, so a test expecting a
  // particle must assert it before use.
  engine::Object* particle() const {
    auto* s = SettingController::instance;
    return s ? s->_CurrentParticle.get() : nullptr;
  }
};

TEST_F(Preview, ATemplateWithAParticleAndASongPlaysTheCutAndPlacesTheParticle) {
  send("TemplateLoader", "LoadWholeData",
       record("particle_sparkle", "beat_75s.wav", "10", "75", "1"));
  frames(10);
  ExportController* ec = ExportController::instance;
  ASSERT_NE(ec, nullptr);
  // 10 to 75 is cut to 30 seconds.
  EXPECT_FLOAT_EQ(ec->startTime, 10);
  EXPECT_FLOAT_EQ(ec->endTime, 40);
  engine::AudioSource* song = SelectMusic::instance->_AudioSource.get();
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(song->isPlaying());
  // The player's time is a position in the file, not in the cut. Ten frames are 0.33 s, so it lies
  // between 10 and about 10.33, inside the tolerance.
  EXPECT_NEAR(song->time(), 10.0, 0.5);
  engine::Object* p = particle();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parent()->name(), "ParticleSystem");
  // The record's aspect: the 4:5 variant alone, the template cameras on the 4:5 texture.
  EXPECT_TRUE(p->findChild("_720X900")->activeSelf());
  EXPECT_FALSE(p->findChild("_720X1280")->activeSelf());
  auto* cam = p->findChild("ParticleCamera")->getComponent<engine::Camera>();
  // The same texture object, not merely one of equal size: the projector shows what this camera
  // draws.
  EXPECT_EQ(cam->targetTexture, Projector::instance->_myRenderTexture_720X900);
  EXPECT_EQ(aspectCode(ec->CurrentSize), "1");
  EXPECT_EQ(ec->_myTextData_particle.data,
            (std::vector<std::string>{"Happy Birthday", "With love"}));
  // The bar runs for the length of the cut, 40 - 10 = 30, not up to its end position.
  EXPECT_FLOAT_EQ(SeekbarManager::instance->TotalSecond, 30);
  EXPECT_EQ(count("EnableFooter"), 1);
  // Another second of frames shows that the footer is enabled once for the load and not again
  // while the preview plays.
  frames(30);
  EXPECT_EQ(count("EnableFooter"), 1);
}

// A four-minute song is held for its 30 s cut, with a second before and two after, not whole.
TEST_F(Preview, AFourMinuteSongWithA30SecondCutHoldsOnlyTheCutsSamples) {
  // The process id keeps test runs going on at the same time from writing the same file.
  const std::filesystem::path song = std::filesystem::temp_directory_path() /
                                     ("orvel-four-minutes-" + std::to_string(::getpid()) + ".mp3");
  // Needs ffmpeg with an MP3 encoder on the machine. 2>&1 folds its messages into the output,
  // which the assertion below prints when the command fails.
  const auto made = engine::test::runCommand(
      "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=110:sample_rate=44100:duration=240 "
      "-c:a libmp3lame -b:a 64k '" +
      song.string() + "' 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  send("TemplateLoader", "LoadWholeData", record("", song.string(), "100", "200"));
  frames(10);
  // Removed before the assertions below can end the test early; they need just the samples already
  // held.
  std::filesystem::remove(song);
  ExportController* ec = ExportController::instance;
  EXPECT_FLOAT_EQ(ec->startTime, 100);
  EXPECT_FLOAT_EQ(ec->endTime, 130);
  engine::AudioSource* player = SelectMusic::instance->_AudioSource.get();
  ASSERT_TRUE(player->clip);
  const engine::AudioClip& clip = *player->clip->clip();
  const int rate = clip.frequency();
  // Both values are frame positions in the whole file. The cut 100 to 130 widens to 99 and 132, so
  // frames() is where the held part ends, not how many frames are held.
  EXPECT_EQ(clip.firstFrame(), 99 * rate);
  EXPECT_EQ(clip.frames(), 132 * rate);
  // What is held is 132 - 99 = 33 s, with one sample per channel in a frame. At 44100 Hz that is
  // 1,455,300 frames instead of the 10,584,000 of the full 240 s.
  EXPECT_EQ(clip.samples().size(), static_cast<std::size_t>(33 * rate * clip.channels()));
  EXPECT_TRUE(player->isPlaying());
  // Time still counts from the start of the file: a player counting from the first held sample
  // would say about 1 here.
  EXPECT_NEAR(player->time(), 100.0, 0.5);
}

// With nothing in the record the load still completes: the built-in clip plays, isStorageSound
// stays false and the missing particle is noted as removed rather than reported as a failure.
TEST_F(Preview, AnEmptySongPathPlaysTheBuiltInSongAndAnEmptyParticleMarksItRemoved) {
  send("TemplateLoader", "LoadWholeData", record("", "", "", ""));
  frames(5);
  ExportController* ec = ExportController::instance;
  EXPECT_TRUE(ec->IsParticleRemove);
  EXPECT_FALSE(ec->isStorageSound);
  engine::AudioSource* song = SelectMusic::instance->_AudioSource.get();
  EXPECT_TRUE(song->isPlaying());
  EXPECT_EQ(song->clip, SelectMusic::instance->_myClipDefault);
  EXPECT_EQ(particle(), nullptr);
}

TEST_F(Preview, LoadParticleTwiceLeavesOneInstanceAndAMissingBundleKeepsThePrevious) {
  send("TemplateLoader", "LoadWholeData", record("particle_sparkle", "beat_20s.wav", "0", "20"));
  frames(8);
  // LoadParticle takes the bundle path and the prefab name, split by a question mark.
  const std::string hearts = (kContent / "bundles" / "particle_hearts.bundle").string() + "?Hearts";
  send("TemplateLoader", "LoadParticle", hearts);
  frames(4);
  send("TemplateLoader", "LoadParticle", hearts);
  frames(4);
  // The particle's parent object belongs to the scene and outlives the loads, so this pointer is
  // still good after the particle under it is replaced.
  engine::Object* parent = core->world().find("ParticleSystem");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->childCount(), 1u);
  EXPECT_EQ(parent->child(0)->name(), "Hearts");
  send("TemplateLoader", "LoadParticle", "/no/such/file.bundle?Nothing");
  frames(4);
  // Asserted, since child(0) is read next and needs a child to be there.
  ASSERT_EQ(parent->childCount(), 1u);
  EXPECT_EQ(parent->child(0)->name(), "Hearts");
  // The failed load must take the loading panel down as well, or it would stay over the particle
  // that was kept.
  auto* loading = SettingController::instance->_MyLoadingPanel.get();
  EXPECT_FALSE(loading->activeSelf());
}

// The song file itself is there; a start of "ten" is enough to drop it. isSoundLoaded must still
// become true, as the built-in clip counts as a loaded sound.
TEST_F(Preview, ANonNumericCutPlaysTheBuiltInSong) {
  send("TemplateLoader", "LoadWholeData", record("", "beat_20s.wav", "ten", "20"));
  frames(5);
  EXPECT_FALSE(ExportController::instance->isStorageSound);
  EXPECT_TRUE(SelectMusic::instance->isSoundLoaded);
  EXPECT_EQ(SelectMusic::instance->_AudioSource->clip, SelectMusic::instance->_myClipDefault);
}

}  // namespace

namespace {

TEST_F(Preview, LandscapeSelectsTheLandscapeTexturesAndSwitchesNoVariant) {
  // Code 3 is landscape. The particle has variants for 9:16, 4:5 and square but none for this
  // aspect, so the textures change and the variants do not.
  send("TemplateLoader", "LoadWholeData", record("particle_sparkle", "", "", "", "3"));
  frames(8);
  engine::Object* p = particle();
  ASSERT_NE(p, nullptr);
  // The variants stay as the template made them: all three active.
  EXPECT_TRUE(p->findChild("_720X1280")->activeSelf());
  EXPECT_TRUE(p->findChild("_720X900")->activeSelf());
  EXPECT_TRUE(p->findChild("_720X720")->activeSelf());
  auto* cam = p->findChild("ParticleCamera")->getComponent<engine::Camera>();
  EXPECT_EQ(cam->targetTexture, Projector::instance->_myRenderTexture_1280X720);
  // The scene's own camera has to follow the template's camera to the same texture, or the two
  // would draw into different pictures.
  auto* main = Projector::instance->MainCamera.get();
  EXPECT_EQ(main->targetTexture, Projector::instance->_myRenderTexture_1280X720);
  EXPECT_EQ(Projector::instance->_myRenderTexture_1280X720->width(), 1280);
  EXPECT_EQ(Projector::instance->_myRenderTexture_1280X720->height(), 720);
  EXPECT_EQ(aspectCode(ExportController::instance->CurrentSize), "3");
}

TEST_F(Preview, TheLayoutTakesItsShareOfTheControlCanvas) {
  auto* layout = SetResolution::instance;
  ASSERT_NE(layout, nullptr);
  struct Case {
    float percent, h, portraitX, d;
  };
  // Height is the given share of 1280, and width is 9/16 of it: 60 percent gives 768 and 432. The
  // side objects sit midway between the picture's edge and the edge of a canvas 720 wide: (216 +
  // 360) / 2 = 288, and for 65 percent (234 + 360) / 2 = 297. The left side mirrors the right.
  for (Case c : {Case{60, 768, 432, 288}, Case{65, 832, 468, 297}}) {
    layout->CalculatePreview(c.percent);
    EXPECT_FLOAT_EQ(layout->_myPreviewHeight, c.h);
    EXPECT_FLOAT_EQ(layout->PortraitViewX, c.portraitX);
    EXPECT_FLOAT_EQ(layout->fullportraitViewY, 1280);
    EXPECT_FLOAT_EQ(layout->_RightSideObject[0]->transform().localPosition().x, c.d);
    EXPECT_FLOAT_EQ(layout->_LeftSideObject[2]->transform().localPosition().x, -c.d);
  }
  // The loop ended at 65 percent, so the layout is computed again. At 60 percent the 4:5 picture
  // is 432 wide and 432 * 5 / 4 = 540 high.
  layout->CalculatePreview(60);
  auto* insta = Projector::instance->PreviewProjector_720X900.get();
  EXPECT_EQ(insta->transform().rectSize(), (engine::Vec2{432, 540}));
}

TEST_F(Preview, TheSeekBarShowsTheHostFooterOnlyWhenMoreThanAThirdOfASecondIsLeft) {
  auto* bar = SeekbarManager::instance;
  ASSERT_NE(bar, nullptr);
  // Compared as a difference, so footer calls made while the scene was loading do not matter.
  int before = count("EnableFooter");
  bar->StartSeekBaars(0.2f);
  // Ten frames are 0.33 s, longer than the 0.2 s bar, so by now the bar has run out and the theme
  // is marked complete, without the footer having been shown.
  frames(10);
  EXPECT_EQ(count("EnableFooter"), before);
  EXPECT_FALSE(bar->startTimeCalculation);
  EXPECT_TRUE(SettingController::instance->isThemeComplate);
  bar->StartSeekBaars(95.4f);
  frames(1);
  EXPECT_EQ(count("EnableFooter"), before + 1);
}

}  // namespace

namespace {

TEST_F(Preview, AVideoEffectGoesOverTheVideoTextureAndRemovingItRestoresTheDefault) {
  // Sent first because it sets the aspect: code 2 makes the square video texture the one the
  // effect's camera must get below.
  send("TemplateLoader", "LoadWholeData", record("", "", "", "", "2"));
  frames(4);
  auto* loader = TemplateLoader::instance;
  send("TemplateLoader", "LoadVideoEffect",
       (kContent / "bundles" / "effect_warm.bundle").string() + "?Warm");
  frames(4);
  engine::Object* effect = loader->CurrentVideoEffect.get();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->parent(), loader->VideoEffectParent.get());
  // The effect and the default stand in for each other: loading one switches the default off, and
  // removing it switches the default back on.
  EXPECT_FALSE(loader->VideoEffectDefault->activeSelf());
  auto* cam = effect->getComponentInChildren<engine::Camera>(true);
  EXPECT_EQ(cam->targetTexture, Projector::instance->_myRenderTexture_720X720_Video);
  send("TemplateLoader", "RemoveVideoEffect", "");
  frames(2);
  EXPECT_EQ(loader->CurrentVideoEffect.get(), nullptr);
  EXPECT_TRUE(loader->VideoEffectDefault->activeSelf());
}

}  // namespace

namespace {

TEST_F(Preview, APickedSongPlaysItsCutUncappedAndEndsThePreviewAtTheCutEnd) {
  send("TemplateLoader", "LoadWholeData", record("", "", "", ""));
  frames(4);
  const std::string song = (kContent / "songs" / "beat_75s.wav").string();
  // The argument is path, start and end, split by question marks. Here the preview's length
  // becomes 42 - 12.5 = 29.5.
  send("SelectMusic", "GetSelectedMusicPath", song + "?12.5?42");
  frames(3);
  ExportController* ec = ExportController::instance;
  EXPECT_FLOAT_EQ(ec->startTime, 12.5f);
  EXPECT_FLOAT_EQ(ec->endTime, 42);
  EXPECT_EQ(ShowToast::instance->SDCardorDefalt, "1");
  EXPECT_FLOAT_EQ(SeekbarManager::instance->TotalSecond, 29.5f);
  engine::AudioSource* player = SelectMusic::instance->_AudioSource.get();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 12.5, 0.2);
  // A picked song is not cut to 30 seconds.
  send("SelectMusic", "GetSelectedMusicPath", song + "?0?50");
  frames(3);
  EXPECT_FLOAT_EQ(ec->endTime, 50);

  // A short cut, paused for 10 s on the way: the song stops at the same file position.
  send("SelectMusic", "GetSelectedMusicPath", song + "?20?22");
  frames(3);
  // With the three frames before, 0.6 s of the two-second cut has gone by when the pause comes.
  frames(15);
  float before = SelectMusic::instance->CurrentSoundTime;
  TemplateLoader::instance->pauseAndPlayPreview();
  // Ten seconds of paused frames, far longer than the cut. If the song's clock ran on,
  // CurrentSoundTime would change and the end would come during the pause.
  frames(300);
  EXPECT_FLOAT_EQ(SelectMusic::instance->CurrentSoundTime, before);
  TemplateLoader::instance->pauseAndPlayPreview();
  // About 1.4 s of the cut is left, so two seconds of frames pass its end.
  frames(60);
  EXPECT_FALSE(SelectMusic::instance->isSoundPlaying);
  EXPECT_FALSE(player->isPlaying());
  // The end is noticed on a frame, so the song may stop slightly past 22; the limit of 0.1 s is
  // three frames.
  EXPECT_GE(SelectMusic::instance->CurrentSoundTime, 22.0f);
  EXPECT_LT(SelectMusic::instance->CurrentSoundTime, 22.1f);
  // Reaching the end also freezes the world's clock, so the particles stop together with the song.
  EXPECT_EQ(core->world().clock().timeScale(), 0);
  EXPECT_TRUE(SettingController::instance->isThemeComplate);
}

}  // namespace

namespace {

TEST_F(Preview, TheTemplatePreviewWindowIsLaidOutFromTheControlCanvasAndOpensOverThePreview) {
  auto* m = TempletePreviewManager::instance;
  ASSERT_NE(m, nullptr);
  const float h = 1280;
  // 0.5625 is 9/16, so the picture is laid out at 720 x 1280 and then brought into the window by
  // its scale, not by its size.
  EXPECT_EQ(m->previewRawimage->transform().rectSize(), (engine::Vec2{0.5625f * h, h}));
  auto& window = m->templetePreview->transform();
  // The insets are shares of the canvas height: 9 percent or 115.2 at the top, 20 percent or 256
  // at the bottom.
  EXPECT_FLOAT_EQ(window.offsetMax().y, -9 * h / 100);
  EXPECT_FLOAT_EQ(window.offsetMin().y, 20 * h / 100);
  // The picture fits inside the window, touching two of its sides.
  const engine::Vec2 box = window.rectSize();
  const float k = m->previewRawimage->transform().localScale().x;
  EXPECT_LE(0.5625f * h * k, box.x + 1e-3f);
  EXPECT_LE(h * k, box.y + 1e-3f);
  // The larger of the two ratios must be 1: below that the picture could still grow, above it the
  // picture would stick out.
  EXPECT_NEAR(std::max(0.5625f * h * k / box.x, h * k / box.y), 1.0f, 1e-5);
  send("TempletePreviewManager", "OpenTempletePreview", "");
  frames(1);
  EXPECT_TRUE(m->templetePreviewMain->activeSelf());
  // The window and the layout behind it swap: opening hides _PreviewBack and closing brings it
  // back.
  EXPECT_FALSE(SetResolution::instance->_PreviewBack->activeSelf());
  send("TempletePreviewManager", "CloseTempletePreview", "");
  frames(1);
  EXPECT_FALSE(m->templetePreviewMain->activeSelf());
  EXPECT_TRUE(SetResolution::instance->_PreviewBack->activeSelf());
  // The 9:16 switch also shows the composition in the window.
  core->host().post({"PreviewManager", "PreviewLoader", "0"});
  frames(1);
  EXPECT_EQ(Projector::instance->templetePreviewShow->renderTexture,
            Projector::instance->_myRenderTexture_720X1280);
}

}  // namespace

namespace {

TEST_F(Preview, TheTemplateSongCarriesTheAnalysisAndItsKicksCrossTheDefaultThreshold) {
  send("TemplateLoader", "LoadWholeData", record("", "beat_20s.wav", "0", "20"));
  frames(4);
  float highest = 0;
  int above = 0, below = 0;
  // Frames above 10 and frames at or below it add up to 60. At least four above allows one per
  // kick; more than 40 below leaves at most 19 above, under five frames a kick.
  for (int i = 0; i < 60; ++i) {  // two seconds: four kicks at 120 beats a minute
    frames(1);
    float v = Spectrolizer::spectrumValue();
    highest = std::max(highest, v);
    (v > 10 ? above : below)++;
  }
  EXPECT_GT(highest, 10);
  EXPECT_GE(above, 4);
  EXPECT_GT(below, 40);  // between the kicks the value stays under the threshold
}

}  // namespace
