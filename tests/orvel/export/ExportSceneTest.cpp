// The export scene end to end: a template is loaded in the real preview scene, the export is
// chosen with OnSelectQuality, and the export scene is stepped on the frame clock. What the
// preview does not fill yet (photo templates, frame) is put into the export
// state from small bundles of our own before the export is chosen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "PreviewCore.h"
#include "Wait.h"
#include "engine/anim/Animator.h"
#include "engine/bundle/Bundle.h"
#include "engine/host/HostBridge.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Scene.h"
#include "engine/textrender/UiTextMesh.h"
#include "engine/ui/Button.h"
#include "orvel/app/Core.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/export/AddAudioLoding.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/CaptureController.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"

namespace fs = std::filesystem;
using Lumo::ApplyExportSetting;
using orvel::ExportController;
using orvel::ShowToast;

namespace {

// Both roots come from build definitions: ORVEL_CONTENT_DIR holds the sample bundles, songs,
// photos and videos, and EXPORT_TEST_BUNDLES holds the small bundles named export_*.
const fs::path kContent = ORVEL_CONTENT_DIR;
const fs::path kBundles = EXPORT_TEST_BUNDLES;

// Drives the app as its host does, by named messages and frame steps, then reads the scene objects
// directly. The usual order is loadTemplate, changes to state(), exportNow, a few frames, then
// checks through assembler(). Changes to state() come before the export is chosen because the
// export scene builds its composition from what it finds there.
struct Export : orvel::test::PreviewCore {
  Export() : PreviewCore("orvel-export") {}
  // Keeps each bundle opened through bundle() alive until the fixture goes, so a test may load an
  // object and drop its own handle.
  std::vector<std::shared_ptr<engine::Bundle>> bundles;

  void send(const std::string& object, const std::string& method, const std::string& arg) {
    post(object, method, arg);
  }
  // A template in the preview: the sparkle particle (or none) over a cut of the 20 s song.
  void loadTemplate(bool particle, const std::string& size, const std::string& end = "2") {
    // The record goes through the same JSON message as a host's, so numbers and flags travel as
    // strings. The default cut runs from "0" to "2", which the export later shows as a TotalLength
    // of 2.
    orvel::UserData r;
    // Without a particle both fields stay at their defaults, and the controller then reports
    // IsParticleRemove, which the filter test relies on.
    if (particle) {
      r.ParticleBundlePath = (kContent / "bundles" / "particle_sparkle.bundle").string();
      r.PrefabName = "Sparkle";
    }
    r.SongPath = (kContent / "songs" / "beat_20s.wav").string();
    r.AudioStartTime = "0";
    r.AudioEndTime = end;
    // The size is a code for the aspect: "0" leads to the 720X1280 textures, "1" to 720X900, "2"
    // to 720X720 and "3" to 1280X720.
    r.CurrentSize = size;
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    // Loading is spread over frames, so the state is read after ten of them rather than straight
    // after the message.
    frames(10);
  }
  // Chooses the export; returns with the export scene started.
  void exportNow() {
    send("SettingController", "OnSelectQuality", "720");
    // The scene change takes effect on a later frame, not inside the message. The two checks below
    // make sure that assembler() has an instance to return.
    frames(2);
    ASSERT_EQ(core->world().activeScene().name(), "_ExportScene");
    ASSERT_NE(ApplyExportSetting::instance, nullptr);
  }
  // Opens a test bundle by its bare name and records it in bundles before handing it out. Each
  // call opens the file again, so two calls with one name give two handles.
  std::shared_ptr<engine::Bundle> bundle(const std::string& name) {
    auto b = engine::Bundle::open(kBundles / (name + ".bundle"));
    bundles.push_back(b);
    return b;
  }
  std::shared_ptr<engine::TemplateObject> object(const std::string& bundleName,
                                                 const std::string& name) {
    return bundle(bundleName)->loadObject(name);
  }
  // Makes a new sprite on its own 4x4 texture at each call. The tests compare pointers, so the
  // picture's content doesn't matter but its identity does: two calls stand for two different
  // photos.
  static std::shared_ptr<engine::Sprite> sprite() {
    return std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4));
  }
  ExportController& state() { return *ExportController::instance; }
  // The instance belongs to the export scene, so this is valid after that scene has started. After
  // a return to the preview and a second export, fetch it again instead of keeping the old
  // reference.
  ApplyExportSetting& assembler() { return *ApplyExportSetting::instance; }
  engine::Object* find(const std::string& path) { return core->world().find(path); }
  // Searches the data directory with its subfolders, so a recording counts wherever under it the
  // file was put.
  bool anyRecording() const {
    for (auto& e : fs::recursive_directory_iterator(dataDir))
      if (e.path().extension() == ".mp4") return true;
    return false;
  }
};

// Exports that must produce a real file need rendering on. The flag is set in the constructor
// body, after PreviewCore's constructor and before gtest calls SetUp.
struct RecordedExport : Export {
  RecordedExport() { render = true; }
  // Steps until the success display shows. The file is completed on the recorder's workers, so
  // the wait is bounded by the clock, not by a count of frames a loaded machine may outrun.
  void untilSaved(ApplyExportSetting& a) {
    // NextButton is the end signal for both outcomes, since a failed export shows it too. Tests
    // that expect a file therefore also check ExportSuccessText and the ExportFailed count.
    engine::test::stepUntil([&] { return a.NextButton->activeSelf(); }, [&] { frames(1); });
  }
};

// Gives null for a null root, for a path that names no child and for an object without a UiImage.
engine::UiImage* imageAt(engine::Object* root, const std::string& path) {
  engine::Object* o = root ? root->findChild(path) : nullptr;
  return o ? o->getComponent<engine::UiImage>() : nullptr;
}

// Size "1" selects the 4:5 aspect, so the 720X900 variant and textures are the ones expected to be
// in use. The first part checks how the scene is wired after four frames, the second steps past
// the end of the two second cut.
TEST_F(Export, ATemplateRebuildsTheParticleOnTheAspectTexturesRecordsAndStopsAtTheCutEnd) {
  loadTemplate(true, "1");
  // Entry i of the list goes to EditableText[i]. The checks below read different _Lettrix entries
  // of the two groups, index 0 and index 2, to show that the word isn't put on the first entry
  // alone.
  state()._myTextData_particle.data = {"Anna", "Forever"};
  exportNow();
  frames(4);
  ApplyExportSetting& a = assembler();
  ExportController& ec = state();
  engine::Object* parent = find("ParticleSystem");
  ASSERT_NE(parent, nullptr);
  // Exactly one child: the export places its own copy under ParticleSystem, and a second one would
  // be drawn over it.
  ASSERT_EQ(parent->childCount(), 1u);
  engine::Object* particle = parent->child(0);
  EXPECT_EQ(orvel::exportComposition().particle.get(), particle);
  EXPECT_EQ(a._CurrentParticle.get(), nullptr);  // the bundle path leaves it unset
  // The variant for the chosen aspect stays on and the other two are switched off, otherwise
  // several layouts would show at once.
  EXPECT_TRUE(particle->findChild("_720X900")->activeSelf());
  EXPECT_FALSE(particle->findChild("_720X1280")->activeSelf());
  EXPECT_FALSE(particle->findChild("_720X720")->activeSelf());
  auto* data = particle->getComponent<orvel::ParticleData>();
  EXPECT_EQ(orvel::getText(data->EditableText[0]._Lettrix[0].get()), "Anna");
  EXPECT_EQ(orvel::getText(data->EditableText[1]._Lettrix[2].get()), "Forever");
  // The preview's 4:5 texture carries the composition: particle camera, main camera, surfaces.
  auto rt = ec._RenderTexture_720X900;
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(particle->findChild("ParticleCamera")->getComponent<engine::Camera>()->targetTexture,
            rt);
  EXPECT_EQ(a._MainCamera->targetTexture, rt);
  EXPECT_EQ(a._VideoCamera->targetTexture, ec._myRenderTexture_720X900_Video);
  EXPECT_EQ(a._Projector->renderTexture, rt);
  EXPECT_TRUE(a._FinalOutPut_4_5->object().activeSelf());
  EXPECT_FALSE(a._FinalOutPut_9_16->object().activeSelf());
  EXPECT_EQ(a._FinalOutPut_4_5->renderTexture, rt);
  // The final camera writes to a texture of its own, with the size of the composition's. The 4:5
  // output surface shows rt, so a final camera that also targeted rt would read and write the same
  // texture.
  auto final = a._FinalOutputCamera->targetTexture;
  ASSERT_NE(final, nullptr);
  EXPECT_NE(final, rt);
  EXPECT_EQ(final->width(), rt->width());
  EXPECT_EQ(final->height(), rt->height());
  EXPECT_EQ(final->desc().color, engine::ColorFormat::Rgb565);

  // Recording: the chain ran through, the song is the template's, progress and timer run.
  EXPECT_TRUE(a.IsParticleInstantiated && a.IsFilterOrTransitionGenerated && a.IsSoundLoaded);
  EXPECT_EQ(a._LumoClip, ec._CurrentAudioClip);
  EXPECT_TRUE(Lumo::CaptureController::instance->IsCapturing);
  // The length is the cut's end less its start: 2 - 0 = 2 seconds.
  EXPECT_FLOAT_EQ(a.TotalLength, 2);
  EXPECT_TRUE(a.startCalculate);
  EXPECT_TRUE(a.isSoundPlaying);
  EXPECT_TRUE(a.MainLoader->activeSelf());
  EXPECT_FALSE(a.DataLoaders->activeSelf());
  EXPECT_FALSE(a.NextButton->activeSelf());
  EXPECT_TRUE(a.FillMusicText->object().activeSelf());
  EXPECT_FALSE(a.ExportSuccessText->object().activeSelf());
  EXPECT_EQ(count("ExportFailed"), 0);

  // The clock runs at 30 frames a second (the progress test has 180 frames for 6 seconds), so 70
  // frames are about 2.3 seconds and pass the end of the cut. The song must then be stopped with
  // its time at 2, not at the later clock time.
  frames(70);
  EXPECT_FALSE(a.isSoundPlaying);
  EXPECT_FALSE(a._Audio->isPlaying());
  EXPECT_NEAR(a.CurrentSoundTime, 2.0f, 1e-3f);
  EXPECT_TRUE(a.VideoReadyNow);
}

// The preview scene decodes its built-in song whatever the template plays; the export keeps it
// only when it is the song the recording plays (beside a user's long song it would be 10 MB of
// the export's peak).
struct ExportSong : Export, ::testing::WithParamInterface<bool> {};

TEST_P(ExportSong, TheExportHoldsTheBuiltInSongOnlyWhenItIsTheSongItPlays) {
  const bool userSong = GetParam();
  // A weak pointer, so that the test itself doesn't keep the clip alive. It is taken before the
  // template is loaded, while SelectMusic still has the built-in song, and its expiry later tells
  // whether the last owner let go.
  std::weak_ptr<engine::AudioClipAsset> builtIn = orvel::SelectMusic::instance->_myClipDefault;
  ASSERT_FALSE(builtIn.expired());
  ASSERT_GT(builtIn.lock()->clip()->heldFrames(), 0);
  if (userSong) {
    loadTemplate(true, "0");
  } else {
    // The same record as loadTemplate builds but with no song path or cut, which leaves the
    // built-in song as the one to play. loadTemplate can't be used here because it always names a
    // song.
    orvel::UserData r;
    r.ParticleBundlePath = (kContent / "bundles" / "particle_sparkle.bundle").string();
    r.PrefabName = "Sparkle";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    frames(10);
  }
  exportNow();
  frames(4);
  ApplyExportSetting& a = assembler();
  ASSERT_TRUE(a.IsSoundLoaded);
  ASSERT_NE(a._LumoClip, nullptr);
  // The clip in use must still hold its decoded samples: releasing the unused song must not empty
  // the one being recorded.
  EXPECT_GT(a._LumoClip->clip()->heldFrames(), 0);
  EXPECT_EQ(a._LumoClip->name(), userSong ? "beat_20s" : "builtin");
  // With a user's song the built-in clip must be gone, and without one it must still be alive, so
  // the expected value is the parameter itself.
  EXPECT_EQ(builtIn.expired(), userSong);
}

// Bool() runs the test with false and then true, and the lambda turns these into the readable
// suffixes BuiltInSong and UserSong.
INSTANTIATE_TEST_SUITE_P(UserOrBuiltIn, ExportSong, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UserSong" : "BuiltInSong"; });

TEST_F(RecordedExport, ATemplateExportEndsWithAFileUnderItsNameAndTheSuccessDisplay) {
  loadTemplate(true, "0", "1");
  // Sent directly because exportNow always chooses "720". The scene check that exportNow would
  // make is repeated below.
  send("SettingController", "OnSelectQuality", "360");
  frames(2);
  ASSERT_EQ(core->world().activeScene().name(), "_ExportScene");
  ApplyExportSetting& a = assembler();
  VarnexLumo::ReplayCam* recorder = VarnexLumo::ReplayCam::instance;
  ASSERT_NE(recorder, nullptr);
  frames(4);
  ASSERT_TRUE(recorder->IsRecording);
  // The recording captures the final output camera.
  EXPECT_TRUE(a._FinalOutputCamera->isMain);
  untilSaved(a);
  EXPECT_TRUE(a.NextButton->activeSelf());
  EXPECT_TRUE(a.ExportSuccessText->object().activeSelf());
  EXPECT_FALSE(a.FillMusicText->object().activeSelf());
  // The recorder's name is relative to the data directory.
  const fs::path file = dataDir / recorder->CurrentFileName;
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(count("ExportFailed"), 0);
  // The picture is the composition (dark, with the particle's texts and sparks), not a sheet
  // over it: a frame's grey levels, read back independently, are dark on the whole with bright
  // spots.
  ASSERT_EQ(engine::test::runCommand("command -v ffmpeg").status, 0) << "ffmpeg must be on PATH";
  // Takes one frame at 0.8 seconds, inside the one second cut, shrinks it to 45x80 grey bytes and
  // lets od print each as a decimal number. The -v of od matters: without it repeated rows are
  // folded into a "*", which would end the number parsing early.
  auto grey = engine::test::runCommand(
      "ffmpeg -v error -ss 0.8 -i '" + file.string() +
      "' -frames:v 1 -vf scale=45:80 -pix_fmt gray -f rawvideo - | od -An -v -tu1");
  ASSERT_EQ(grey.status, 0);
  std::istringstream levels(grey.out);
  long sum = 0, pixels = 0, bright = 0;
  // Reads until the text runs out, and pixels counts the values as it goes, so the same loop gives
  // the sum, the bright spots and the size check.
  for (int v; levels >> v; ++pixels) {
    sum += v;
    if (v > 100) ++bright;
  }
  // By default a shell pipeline reports the status of its last command, here od. The count of 45 *
  // 80 = 3600 values is what shows that ffmpeg delivered a whole frame.
  ASSERT_EQ(pixels, 45 * 80);
  // Two limits work together: a mean grey below 100 rules out a bright sheet over the picture, and
  // at least ten values above 100 rule out a plain dark one.
  EXPECT_LT(sum / pixels, 100);
  EXPECT_GE(bright, 10) << "no texts or sparks in the frame";
}

// Drip slideshows and videos are not ended by the song: the countdown's end stops the recording.
TEST_F(RecordedExport, DripSlideshowsAndVideosEndByTheCountdownWithAFile) {
  // The template's cut is the default two seconds, longer than both cases below, so a file of the
  // right length can't have been ended by the song.
  loadTemplate(false, "0");
  // The video's own sound reaches the recorder as a silent second-long clip, whose end would also
  // stop the recording: the video's length is kept under it, so only the countdown can.
  struct Case {
    const char* kind;
    // The length setUp puts into the state, and so the length the finished file must have.
    double seconds;
    std::function<void()> setUp;
  };
  const fs::path video = kContent / "videos" / "portrait.mp4";
  // Both cases run in one fixture, one after the other, with a return to the preview between them.
  // State and recorded host calls carry over from the first to the second.
  for (const Case& c : {Case{"drip slideshow", 1,
                             [&] {
                               ShowToast::instance->isDripSlideshow = true;
                               ShowToast::instance->SpamMovieTheme =
                                   object("export_frame", "Border");
                               ShowToast::instance->totalThemeTime = 1;
                             }},
                        Case{"video", 0.5, [&] {
                               ExportController& ec = state();
                               ec.IsSelectedVideo = true;
                               ec.OriginalVidePath = video.string();
                               ec.TotalVideoLength = 0.5f;
                             }}}) {
    SCOPED_TRACE(c.kind);
    // Must come before the quality is chosen, while the preview is still active, because the
    // export takes its kind and length from this state.
    c.setUp();
    send("SettingController", "OnSelectQuality", "360");
    frames(2);
    ASSERT_EQ(core->world().activeScene().name(), "_ExportScene");
    ApplyExportSetting& a = assembler();
    untilSaved(a);
    // The two flags together show that the countdown ran out: the video is marked ready and
    // counting has stopped.
    EXPECT_TRUE(a.VideoReadyNow);
    EXPECT_FALSE(a.startCalculate);
    EXPECT_TRUE(a.ExportSuccessText->object().activeSelf());
    // The name the host is given: the two recordings may share a second, and the second one then
    // takes "NAME-2.mp4" rather than replace the first.
    std::string name;
    // There is no early exit, so the last matching call wins: in the second round the list still
    // holds the first round's call. The name is the fourth argument of createVideo but the third
    // of WithAudiocreateVideo, and the size tests guard those reads.
    for (const auto& call : calls->calls)
      if (call.method == "createVideo" && call.args.size() > 3)
        name = call.args[3];
      else if (call.method == "WithAudiocreateVideo" && call.args.size() > 2)
        name = call.args[2];
    ASSERT_FALSE(name.empty());
    const fs::path file = dataDir / name;
    ASSERT_TRUE(fs::exists(file));
    // The options make ffprobe print the bare duration in seconds, which stod can read. The
    // tolerance of 0.1 seconds is three frames at 30 a second.
    auto probe = engine::test::runCommand(
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'");
    ASSERT_EQ(probe.status, 0) << "ffprobe must be on PATH";
    EXPECT_NEAR(std::stod(probe.out), c.seconds, 0.1);
    EXPECT_EQ(count("ExportFailed"), 0);
    // Leaves the export scene that a belongs to, so a isn't used past this point and the next
    // round fetches a new one.
    a.ChangeScene();
    frames(40);
    ASSERT_EQ(core->world().activeScene().name(), "_PreviewScreen");
    // Cleared by hand so that the video choice doesn't outlast its case.
    state().IsSelectedVideo = false;
  }
}

TEST_F(Export, LandscapeSetsUpTheTexturesButLeavesTheTemplateVariantsAndCamerasAlone) {
  loadTemplate(true, "3");
  exportNow();
  frames(4);
  ApplyExportSetting& a = assembler();
  engine::Object* particle = find("ParticleSystem")->child(0);
  // No variant exists for landscape, so the export must not switch any off: all three keep the
  // active state they have in the template, and the particle camera keeps its null target.
  for (const char* v : {"_720X1280", "_720X900", "_720X720"})
    EXPECT_TRUE(particle->findChild(v)->activeSelf()) << v;
  EXPECT_EQ(particle->findChild("ParticleCamera")->getComponent<engine::Camera>()->targetTexture,
            nullptr);
  auto rt = state()._RenderTexture_1280X720;
  EXPECT_EQ(a._MainCamera->targetTexture, rt);
  EXPECT_TRUE(a._FinalOutPut_16_9->object().activeSelf());
  EXPECT_TRUE(a._ProjectorDisplay_16_9->object().activeSelf());
  EXPECT_EQ(a._FinalOutputCamera->targetTexture->width(), 1280);
  EXPECT_EQ(a._FinalOutputCamera->targetTexture->height(), 720);
}

TEST_F(Export, WithoutThePreviewsTexturesTheExportMakesItsOwnAtTheAspectSize) {
  loadTemplate(false, "2");
  // Both the composition's texture and the video's are cleared, as if the preview had never made
  // them for this aspect.
  state()._RenderTexture_720X720 = nullptr;
  state()._myRenderTexture_720X720_Video = nullptr;
  exportNow();
  auto rt = assembler()._MainCamera->targetTexture;
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->width(), 720);
  EXPECT_EQ(rt->height(), 720);
  // The new texture is also stored in the controller, so code that looks it up there gets the one
  // the cameras draw into.
  EXPECT_EQ(state()._RenderTexture_720X720, rt);
  EXPECT_EQ(count("ExportFailed"), 0);
}

TEST_F(Export, WithTheParticleRemovedTheFilterIsPlacedAtOnceWithThePhotoTheLightAndTheFrame) {
  loadTemplate(false, "2");
  ExportController& ec = state();
  ASSERT_TRUE(ec.IsParticleRemove);
  // Kept in local variables so that the checks can compare the very same photo and material in the
  // slots.
  auto photo = sprite();
  auto light = std::make_shared<engine::MaterialAsset>();
  ec._CurrentThemePrefab = object("export_filter", "Glow");
  ec._CurrentFilterPrefabName = "Glow";
  ec._UserImage = photo;
  ec._LightMaterial = light;
  ec._IsFrameSelected = true;
  ec._CurrentFrame = bundle("export_frame");
  ec._FramePrefabName = "Border";
  // Sent without exportNow to check that one frame is enough for the scene change. Three more then
  // let the chain finish.
  send("SettingController", "OnSelectQuality", "720");
  frames(1);
  ASSERT_EQ(core->world().activeScene().name(), "_ExportScene");
  frames(3);
  ApplyExportSetting& a = assembler();
  EXPECT_EQ(find("ParticleSystem")->childCount(), 0u);
  engine::Object* theme = a._CurrentTheme.get();
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->parent(), a._ThemeParent.get());
  EXPECT_EQ(orvel::exportComposition().theme.get(), theme);
  // Size "2" is the square aspect, so Square is on and Portrait is off. The photo goes into both
  // slots of the shown layout, while the hidden Portrait slot keeps its empty sprite.
  EXPECT_TRUE(theme->findChild("Square")->activeSelf());
  EXPECT_FALSE(theme->findChild("Portrait")->activeSelf());
  for (const char* slot : {"Square/Photo0", "Square/Photo1"}) {
    EXPECT_EQ(imageAt(theme, slot)->sprite, photo) << slot;
    EXPECT_EQ(imageAt(theme, slot)->material, light) << slot;
  }
  EXPECT_EQ(imageAt(theme, "Portrait/Photo0")->sprite, nullptr);
  // The frame is given as a bundle and a prefab name, not as a loaded object, so this also covers
  // loading it by name during the export.
  ASSERT_EQ(a.FrameParent->childCount(), 1u);
  EXPECT_EQ(a.FrameParent->child(0)->name(), "Border");
  EXPECT_TRUE(a.FrameParent->child(0)->activeInHierarchy());
  EXPECT_TRUE(a.IsFilterOrTransitionGenerated);
}

TEST_F(Export, ATransitionWithMoreSlotsThanPhotosKeepsTheTemplateImagesOfTheRest) {
  loadTemplate(false, "0");
  ExportController& ec = state();
  auto first = sprite(), second = sprite();
  ec._IsMultiTransaction = true;
  ec._CurrentMultipleTransaction = object("export_transition", "Slides");
  ec._CurrentTransitionPrefabname = "Slides";
  // Two photos for three slot numbers. Slot0 and Slot0b both show the first photo, Slot1 shows the
  // second, and Slot2 has none and keeps the template's null sprite.
  ec._UserImages = {first, second};
  exportNow();
  frames(4);
  ApplyExportSetting& a = assembler();
  engine::Object* slides = a.CurrentMultipleImageTemplate.get();
  ASSERT_NE(slides, nullptr);
  EXPECT_EQ(orvel::exportComposition().multiple.get(), slides);
  EXPECT_EQ(a._manager.get(), slides->getComponent<orvel::MultipleImageManager>());
  EXPECT_TRUE(a.IsLoadedManager);
  EXPECT_EQ(imageAt(slides, "PortraitObject/Slot0")->sprite, first);
  EXPECT_EQ(imageAt(slides, "PortraitObject/Slot0b")->sprite, first);
  EXPECT_EQ(imageAt(slides, "PortraitObject/Slot1")->sprite, second);
  EXPECT_EQ(imageAt(slides, "PortraitObject/Slot2")->sprite, nullptr);
  EXPECT_TRUE(slides->findChild("PortraitObject")->activeSelf());
  EXPECT_FALSE(slides->findChild("SquareObject")->activeSelf());
  EXPECT_TRUE(a.startCalculate);
}

TEST_F(Export, TheSampleTransitionRestartsItsPhotoSteppingOverTheCutWhenRecordingStarts) {
  loadTemplate(false, "1");
  ExportController& ec = state();
  ec._IsMultiTransaction = true;
  ec._CurrentMultipleTransaction =
      engine::Bundle::open(kContent / "bundles" / "transition_slide.bundle")
          ->loadObject("SlideLeft");
  // Three separate sprites, which must come out as _TotalImages 3 in the image manager.
  ec._UserImages = {sprite(), sprite(), sprite()};
  exportNow();
  frames(4);
  ApplyExportSetting& a = assembler();
  orvel::MultipleImageManager* manager = a._manager.get();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(a.startCalculate);
  EXPECT_TRUE(manager->DataReceived);
  EXPECT_EQ(manager->_imageManager._TotalImages, 3);
  EXPECT_FLOAT_EQ(manager->_imageManager.clipLength, 2);
  // The field has a more general type than Animator, so the cast is checked for null before states
  // and parameters are read.
  auto* animator = dynamic_cast<engine::Animator*>(manager->_AnimatorInstaPortrait.get());
  ASSERT_NE(animator, nullptr);
  // A restart means the first state with none of the step flags set. A flag left over from the
  // preview would move the animator past the first photo as soon as recording begins.
  EXPECT_EQ(animator->currentState(), "Image0");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(animator->getBool("Image" + std::to_string(i))) << i;
  // These are the manager's fields, not child names. Size "0" turns on the field
  // InstaPortraitObject here, while in the Slides template the child shown for the same size is
  // called PortraitObject.
  EXPECT_TRUE(manager->InstaPortraitObject->activeSelf());
  EXPECT_FALSE(manager->PortraitObject->activeSelf());
}

TEST_F(RecordedExport, AMissingTransitionEndsTheExportVisiblyWithoutARecording) {
  loadTemplate(false, "0");
  ExportController& ec = state();
  auto gone = bundle("export_transition");
  // The handle stays valid but the bundle is released. With the prefab pointer null as well, the
  // export has a transition to show and no source to load it from.
  gone->release(true);
  ec._IsMultiTransaction = true;
  ec._CurrentMultipleTransaction = nullptr;
  ec._CurrentTransitionBundle = gone;
  ec._CurrentTransitionPrefabname = "Slides";
  exportNow();
  frames(10);
  ApplyExportSetting& a = assembler();
  // The failure must be reported once and leave a usable screen: the loader and waiting texts are
  // hidden and NextButton is shown so that the user can go back. The generated flag stays false
  // and the recorder isn't started.
  EXPECT_TRUE(a.exportFailed());
  ASSERT_EQ(count("ExportFailed"), 1);
  EXPECT_FALSE(a.IsFilterOrTransitionGenerated);
  EXPECT_FALSE(VarnexLumo::ReplayCam::instance->IsRecording);
  EXPECT_TRUE(a.NextButton->activeSelf());
  EXPECT_FALSE(a.MainLoader->activeSelf());
  EXPECT_FALSE(a.FillMusicText->object().activeSelf());
  EXPECT_FALSE(a.plaeseWaitText->object().activeSelf());
  // Longer than the cut and the recorder's finish: a recording begun by mistake would be there.
  frames(90);
  EXPECT_FALSE(anyRecording());
  // Still one report after the longer wait, so the failure isn't sent again on later frames.
  EXPECT_EQ(count("ExportFailed"), 1);
}

TEST_F(Export, AFastTransitionWithoutItsTemplateIsRefusedAndSlideshowsGetTheirTheme) {
  // The theme's bundle does not open: the preview plays without it, the export cannot.
  send("TransitionLoader", "TransitionData",
       nlohmann::json{{"Images", {(kContent / "photos" / "square.jpg").string()}},
                      {"TransitionPath", (dataDir / "missing.bundle").string()},
                      {"TransitionPrefabName", "FlashCuts"},
                      {"Size", "0"},
                      {"SoundData", (kContent / "songs" / "beat_20s.wav").string()}}
           .dump());
  ASSERT_TRUE(engine::test::stepUntil([&] { return count("LoadFailed") > 0; }, [&] { frames(1); }));
  exportNow();
  frames(3);
  EXPECT_EQ(count("ExportFailed"), 1);
  EXPECT_TRUE(assembler().NextButton->activeSelf());

  // Back to the preview; a photo slideshow this time.
  assembler().ChangeScene();
  frames(20);
  ASSERT_EQ(core->world().activeScene().name(), "_PreviewScreen");
  // The fast transition flag is cleared by hand before the second export, which must take the
  // slideshow path instead.
  state()._IsFastTransition = false;
  ShowToast& st = *ShowToast::instance;
  st.isPhotoSlideshow = true;
  st.SpamMovieTheme = object("export_frame", "Border");
  st.totalThemeTime = 7;
  exportNow();
  frames(3);
  // The slideshow's theme is placed in the export scene, and showPreview in ShowToast points at
  // the placed copy.
  engine::Object* theme = st.showPreview.get();
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->parent()->name(), "PhotoslideshowTheme");
  // The length comes from totalThemeTime, 7, and not from the song.
  EXPECT_FLOAT_EQ(assembler().TotalLength, 7);
  EXPECT_TRUE(assembler().startCalculate);
  EXPECT_TRUE(assembler().MainLoader->activeSelf());
  // The count is still the one from the refused export, so the slideshow added no failure.
  EXPECT_EQ(count("ExportFailed"), 1);
}

TEST_F(Export, AVideoCompositionOpensItsVideoAndRecordsForTheVideosLength) {
  loadTemplate(false, "0");
  ExportController& ec = state();
  ec.IsSelectedVideo = true;
  ec.isStorageSound = false;
  ec.OriginalVidePath = (kContent / "videos" / "portrait.mp4").string();
  // Three seconds, while the template's cut is two: the different values show which of them sets
  // TotalLength.
  ec.TotalVideoLength = 3;
  ec.RawImageWidth = 360;
  ec.RawImageHeight = 640;
  ec.VideoEffect =
      engine::Bundle::open(kContent / "bundles" / "effect_warm.bundle")->loadObject("Warm");
  exportNow();
  ApplyExportSetting& a = assembler();
  // The chosen effect replaces the default one and draws the video texture of the aspect.
  ASSERT_EQ(a.VideoEffectParent->childCount(), 2u);
  // The chosen effect is added as the second child and the default one is switched off, not
  // destroyed. The search for its camera passes true so that inactive children are included.
  engine::Object* effect = a.VideoEffectParent->child(1);
  EXPECT_EQ(effect->name(), "Warm");
  EXPECT_TRUE(effect->activeInHierarchy());
  EXPECT_FALSE(a.DefaultVideoEffct->activeSelf());
  EXPECT_EQ(effect->getComponentInChildren<engine::Camera>(true)->targetTexture,
            ec._myRenderTexture_720X1280_Video);
  EXPECT_TRUE(a._VideoParent->activeSelf());
  EXPECT_TRUE(a._SetOriginal->object().activeSelf());
  // The surface takes the video's own size from RawImageWidth and RawImageHeight, not the size of
  // the aspect.
  EXPECT_EQ(a._SetOriginal->transform().rectSize(), (engine::Vec2{360, 640}));
  // Silence in the song's place for the whole range and a second more: the song timer ends it
  // with the range, not the clip's own end.
  ASSERT_NE(a._Audio->clip, nullptr);
  // The video is 3 seconds long, so the silent clip is 3 + 1 = 4.
  EXPECT_NEAR(a._Audio->clip->lengthSeconds(), 4.0, 1e-3);
  EXPECT_EQ(a._Audio->clip->clip()->channels(), 2);
  // About a second of frames, in which the video opens and delivers its first picture and
  // recording starts.
  frames(30);
  EXPECT_NE(a._SetOriginal->texture, nullptr);
  EXPECT_TRUE(a.IsSoundLoaded);
  EXPECT_TRUE(Lumo::CaptureController::instance->IsCapturing);
  EXPECT_FLOAT_EQ(a.TotalLength, 3);
  EXPECT_EQ(count("ExportFailed"), 0);
}

TEST_F(Export, TextsAndStickersAreRebuiltAtTheirPlacesAndTheVideoPlacementIsApplied) {
  loadTemplate(false, "0");
  // Where the video's touch view was left in the preview; taken when the export starts.
  engine::Transform& view = sticker::EditText::LoadText::instance->VideoTouchView->transform();
  view.setLocalPosition({12, -30, 0});
  view.setLocalScale({1.5f, 1.5f, 1});
  exportNow();
  ApplyExportSetting& a = assembler();
  // Nothing was added in the editor yet, so the first export must create no holders. Its purpose
  // here is the video placement checked below.
  EXPECT_EQ(a.textParent->childCount(), 0u);
  EXPECT_EQ(a.StickerParent->childCount(), 0u);
  EXPECT_EQ(a._SetOriginal->transform().localPosition(), (engine::Vec3{12, -30, 0}));
  EXPECT_EQ(a._SetOriginal->transform().localScale(), (engine::Vec3{1.5f, 1.5f, 1}));

  a.ChangeScene();
  frames(20);
  // What the user put over the template, through the editor as the app does it: a text of plain
  // UI texts and a text-mesh one, each added, typed and placed, and a sticker.
  auto addText = [&](const fs::path& style, const std::string& text, const char* x, const char* y,
                     const char* zoom) {
    // The count is taken before the messages so that the wait below is for one more opening. A
    // plain test for above zero would pass at once for the second text.
    const int opened = count("openTextController");
    send("TextControll", "AddText", style.string());
    send("LoadText", "NEXT_EditText", "");
    ASSERT_TRUE(engine::test::stepUntil([&] { return count("openTextController") > opened; },
                                        [&] { core->step(); }));
    // The words go to the text that has just been opened, so this must follow the wait. The
    // placement messages after it also act on that text.
    send("EditStickerTextData", "EditStickerText", orvel::toJson(orvel::TextData{"", "", {text}}));
    send("LoadText", "XPosition", x);
    send("LoadText", "YPosition", y);
    send("LoadText", "Zoom", zoom);
    frames(1);
  };
  addText(kBundles / "export_overlays.bundle", "Happy day", "100", "200", "20");
  addText(kContent / "bundles" / "style_headline.bundle", "Again", "-50", "0", "10");
  send("StickerManager", "AddSticker", (kContent / "bundles" / "sticker_star.bundle").string());
  ASSERT_TRUE(engine::test::stepUntil(
      [&] { return sticker::EditText::StickerManager::instance->count() == 1; },
      [&] { core->step(); }));
  exportNow();
  ApplyExportSetting& b = assembler();
  ASSERT_EQ(b.textParent->childCount(), 2u);
  engine::Object* holder = b.textParent->child(0);
  // The holder takes the editor's position unchanged, while the zoom is divided by ten: "20" gives
  // a scale of 2, and the second text's "10" gives 1.
  EXPECT_EQ(holder->transform().localPosition(), (engine::Vec3{100, 200, 0}));
  EXPECT_EQ(holder->transform().localScale(), (engine::Vec3{2, 2, 2}));
  EXPECT_EQ(holder->transform().rectSize(), (engine::Vec2{400, 120}));
  engine::Object* caption = holder->findChild("Caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->activeInHierarchy());
  auto* style = caption->findChild("Style")->getComponent<engine::UiText>();
  EXPECT_EQ(style->text, "Happy day");
  EXPECT_FLOAT_EQ(style->fontSize, 40);
  // Each text layer of a style gets the words, so the shadow can't differ from the text above it.
  EXPECT_EQ(caption->findChild("Shadow")->getComponent<engine::UiText>()->text, "Happy day");
  // Only text-mesh texts in the first group: the size goes on the text mesh.
  engine::Object* meshCaption = b.textParent->child(1)->findChild("Headline");
  ASSERT_NE(meshCaption, nullptr);
  auto* meshStyle = meshCaption->findChild("Style")->getComponent<engine::UiTextMesh>();
  EXPECT_FLOAT_EQ(meshStyle->fontSize, 72);
  EXPECT_EQ(orvel::getText(meshStyle), "Again");
  EXPECT_EQ(b.textParent->child(1)->transform().localPosition(), (engine::Vec3{-50, 0, 0}));
  // The data is replaced for each text, not collected: after two texts it holds the last one's
  // words.
  EXPECT_EQ(b._NewTextData.data, (std::vector<std::string>{"Again"}));
  ASSERT_EQ(b.StickerParent->childCount(), 1u);
  // The sticker was never moved or zoomed, so its holder must have the neutral position and scale.
  engine::Object* stickerHolder = b.StickerParent->child(0);
  EXPECT_EQ(stickerHolder->transform().localPosition(), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(stickerHolder->transform().localScale(), (engine::Vec3{1, 1, 1}));
  EXPECT_NE(stickerHolder->findChild("Star"), nullptr);
  EXPECT_EQ(count("ExportFailed"), 0);
}

TEST_F(Export, ProgressShowsTheTruncatedPercentAndTheFillOfTheElapsedShare) {
  // A twelve second cut at 30 frames a second is 360 frames, so one percent is 3.6 frames and the
  // steps below can land on either side of a change.
  loadTemplate(false, "0", "12");
  exportNow();
  ApplyExportSetting& a = assembler();
  while (!a.startCalculate) frames(1);
  EXPECT_FLOAT_EQ(a.TotalLength, 12);
  // 180 of 360 frames is exactly half.
  frames(180);
  EXPECT_EQ(a._Percentage->text, "50%");
  EXPECT_NEAR(a.Loader->fillAmount, 0.5f, 1e-3f);
  // 183 of 360 is 50.8 percent: rounding would already show 51, truncation still shows 50. Three
  // frames later 186 of 360 is 51.7, and the text changes to 51.
  frames(3);
  EXPECT_EQ(a._Percentage->text, "50%");
  frames(3);
  EXPECT_EQ(a._Percentage->text, "51%");
  EXPECT_FALSE(a.VideoReadyNow);

  // The first two results are the arguments unchanged and the third is the second divided by the
  // first, 10 / 4 = 2.5.
  EXPECT_EQ(a.ManageTransaction(4, 10), (std::vector<float>{4, 10, 2.5f}));
}

TEST_F(Export, NextCleansUpAtOnceAndTheHostsLaterAnswerChangesNothingMore) {
  loadTemplate(true, "0");
  // The preview's copy survives; the export scene's own removes itself.
  orvel::AddAudioLoding* survivor = orvel::AddAudioLoding::instance;
  ASSERT_NE(survivor, nullptr);
  exportNow();
  frames(4);
  EXPECT_EQ(orvel::AddAudioLoding::instance, survivor);
  // The search includes inactive objects, so a duplicate that was merely switched off would be
  // counted too.
  EXPECT_EQ(core->world().findObjectsOfType<orvel::AddAudioLoding>(true).size(), 1u);
  ShowToast& st = *ShowToast::instance;
  ExportController& ec = state();
  // Puts the state as it is after a user's own song and a drip slideshow, so that the clean-up has
  // something to reset.
  st.SDCardorDefalt = "1";
  st.AudioPath = "/sdcard/Music/song.mp3";
  st.isDripSlideshow = true;
  // Our own reference to the bundle, so that released() can still be asked after the controller
  // has let go of it.
  auto particleBundle = ec._currentParticleAssetBundle;
  ASSERT_NE(particleBundle, nullptr);
  ec._UserImage = sprite();

  engine::Object* next = assembler().NextButton.get();
  // The button is hidden while recording runs, so it is shown first and then pressed as a user
  // would.
  next->setActive(true);
  next->getComponent<engine::Button>()->press();
  // Checked before any frame is stepped: the flag and the photo's release happen inside the press
  // itself, while the scene change needs the frames below.
  EXPECT_TRUE(st.isGotoPlayer);
  EXPECT_EQ(ec._UserImage, nullptr);
  frames(20);
  EXPECT_EQ(core->world().activeScene().name(), "_PreviewScreen");
  EXPECT_EQ(orvel::AddAudioLoding::instance, survivor);
  EXPECT_EQ(core->world().findObjectsOfType<orvel::AddAudioLoding>(true).size(), 1u);
  EXPECT_EQ(count("RefressGellary"), 1);
  // The gallery folder the videos are saved in, for the host's refresh.
  for (const auto& call : calls->calls) {
    if (call.method == "RefressGellary") {
      EXPECT_EQ(call.args.back(), "Lumo");
    }
  }
  EXPECT_EQ(st.SDCardorDefalt, "0");
  EXPECT_EQ(st.AudioPath, "");
  EXPECT_FALSE(st.isDripSlideshow);
  EXPECT_FALSE(ec.IsExport);
  EXPECT_FALSE(ec.isStorageSound);
  EXPECT_TRUE(particleBundle->released());

  // The host's answer arrives after the clean-up: it runs again and finds everything reset.
  send("AddAudioLoding", "addAudioSuccessTovan", "1");
  frames(40);
  // The repeated clean-up asks the host for a second gallery refresh, but the values it resets
  // stay as they were.
  EXPECT_EQ(count("RefressGellary"), 2);
  EXPECT_EQ(st.SDCardorDefalt, "0");
  EXPECT_EQ(st.AudioPath, "");
  EXPECT_FALSE(ec.IsExport);
  // A failure answer starts no further clean-up, so the refresh count stays at two.
  send("AddAudioLoding", "addAudioFail", "");
  frames(2);
  EXPECT_EQ(count("RefressGellary"), 2);
}

}  // namespace
