// Pause, resume and replay of each kind of composition, the finished preview, and the aspect
// change, through host messages and the frame clock.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "Wait.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/input/TouchInput.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/UiImage.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/ParticleTexts.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

using namespace orvel;
using control_test::PreviewScene;

namespace {

// Makes a controller with the given states, the parameters Image0 to Image4 all false, and no
// transitions. With no transitions, the animator changes state only when code plays one by name,
// which keeps the state checks predictable.
std::shared_ptr<engine::AnimatorController> controller(std::vector<std::string> states) {
  std::vector<engine::AnimatorState> s;
  for (auto& name : states) s.push_back({name, nullptr, false, 1});
  std::vector<engine::AnimatorParameter> params;
  for (int i = 0; i < 5; ++i) params.push_back({"Image" + std::to_string(i), false});
  return std::make_shared<engine::AnimatorController>(s, params,
                                                      std::vector<engine::AnimatorTransition>{});
}

enum class TemplateKind { ParticleOnly, SingleImage, MultipleImage };

// Runs one test body for each kind of template, with load hiding how differently the kinds come to
// be on screen.
struct TemplateKinds : PreviewScene, ::testing::WithParamInterface<TemplateKind> {
  // A tap at the middle of the preview (screen pixels of the 720 x 1280 layout); the pause takes
  // effect with the release.
  void tapPreview() {
    const engine::Vec2 middle{360, 704};
    core->touches().feed(1, engine::TouchPhase::Began, middle);
    frames(1);
    core->touches().feed(1, engine::TouchPhase::Ended, middle);
    frames(1);
  }
  // Loads a sparkle template on a 20 s song cut, of the kind under test; returns the photo
  // template's animator (null for a particle-only template).
  engine::Animator* load(TemplateKind kind) {
    TemplateLoader* loader = TemplateLoader::instance;
    // A single-image template starts from the same particle load and gets its filter added
    // afterwards. The multiple-image kind skips this, since its one message carries the particle,
    // photos and transition together.
    if (kind != TemplateKind::MultipleImage) {
      send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20"));
      frames(10);
    }
    if (kind == TemplateKind::SingleImage) {
      // The sample filters do not animate: one that does, as the photo loader leaves it.
      engine::Object* root =
          core->world().createObject("Filter", loader->SingleImageTemplateParent.get());
      auto* animator = root->addComponent<engine::Animator>();
      animator->controller = controller({"0", "1"});
      // Pause and replay need a way to the filter's animator. It is reachable through FilterData
      // on the object that the loader holds as CurrentSingleImageTemplate, so both links have to
      // be set.
      root->addComponent<FilterData>()->_MyAnimator = animator;
      loader->CurrentSingleImageTemplate = root;
      return animator;
    }
    if (kind == TemplateKind::MultipleImage) {
      // Starts from the common record and adds the photo fields, so the song cut stays the same
      // for all the kinds.
      UserData r = *parseUserData(record(true, "beat_20s.wav", "0", "20"));
      r.imagesPath = {(control_test::kContent / "photos" / "landscape.jpg").string(),
                      (control_test::kContent / "photos" / "portrait.jpg").string()};
      r.IsUserPlusModual = "0";
      r.TransitionBundlePath =
          (control_test::kContent / "bundles" / "transition_zoom.bundle").string();
      r.TransitionPrefabName = "ZoomCut";
      send("TemplateLoader", "LoadWholeData", toJson(r));
      // The message is handled only once a frame runs, so IsDataLoading is still false at the
      // first check. The particle condition keeps the wait from ending there, before anything has
      // been loaded.
      engine::test::stepUntil(
          [&] { return !loader->IsDataLoading && SettingController::instance->_CurrentParticle; },
          [&] { frames(1); });
      engine::Object* transition = loader->CurrentMultipleImageTemplate.get();
      if (!transition) return nullptr;
      auto* manager = transition->getComponent<MultipleImageManager>();
      // A missing transition, manager or animator comes back as null, and the test body then stops
      // at its own assertion.
      return manager ? dynamic_cast<engine::Animator*>(manager->_AnimatorPortrait.get()) : nullptr;
    }
    return nullptr;
  }
};

TEST_P(TemplateKinds, PauseFreezesResumeContinuesAndReplayStartsOver) {
  engine::Animator* animator = load(GetParam());
  // Null is the proper result for a particle-only template, so it counts as a failed load only for
  // the other kinds. Later uses of animator are guarded by kind or by a null check.
  if (GetParam() != TemplateKind::ParticleOnly) {
    ASSERT_NE(animator, nullptr);
  }
  ASSERT_NE(SettingController::instance->_CurrentParticle.get(), nullptr);
  // The clock runs 30 frames a second, so this is two seconds of play. The timer and the song are
  // then well away from 0, and a pause that restarted them would show.
  frames(60);
  engine::AudioSource* song = SelectMusic::songPlayer();
  SeekbarManager* bar = SeekbarManager::instance;
  SettingController* settings = SettingController::instance;
  engine::Object* replay = settings->ReplayButton_MainPreview.get();
  ASSERT_TRUE(song->isPlaying());
  ASSERT_FALSE(replay->activeSelf());

  tapPreview();  // pauses
  // Read after the release frame, when the pause is already in effect, so the 30 frames that
  // follow should add nothing. Without the pause they would add a whole second.
  const float timer = bar->CurrentTimer;
  const double songAt = song->time();
  const double stateAt = animator ? animator->stateTime() : 0;
  frames(30);
  EXPECT_EQ(timeScale(), 0);
  EXPECT_FALSE(song->isPlaying());
  EXPECT_TRUE(settings->_IsPaused);
  EXPECT_TRUE(replay->activeSelf());
  EXPECT_FLOAT_EQ(bar->CurrentTimer, timer);
  EXPECT_NEAR(song->time(), songAt, 0.05);
  // (The photo stepping of a multiple-image template goes on while paused, by its own rule.)
  if (GetParam() == TemplateKind::SingleImage) {
    EXPECT_DOUBLE_EQ(animator->stateTime(), stateAt);
  }

  tapPreview();  // on the replay button shown over it: resumes
  // The tap's release frame already plays, so 29 more make 30 frames, which is the one second
  // added to the timer and to the song below.
  frames(29);
  EXPECT_EQ(timeScale(), 1);
  EXPECT_TRUE(song->isPlaying());
  EXPECT_FALSE(settings->_IsPaused);
  EXPECT_FALSE(replay->activeSelf());
  EXPECT_NEAR(bar->CurrentTimer, timer + 1.0f, 0.1f);
  EXPECT_NEAR(song->time(), songAt + 1.0, 0.15);

  // Somewhere along the template's own steps.
  if (GetParam() == TemplateKind::SingleImage) animator->play("1");
  // Moves everything the replay must put back: the state from Image0 to Image1, the Image0 flag to
  // true, and the photo index to 2, which is beyond the two photos loaded.
  if (GetParam() == TemplateKind::MultipleImage) {
    animator->play("Image1");
    animator->setBool("Image0", true);
    TemplateLoader::instance->CurrentMultipleImageTemplate->getComponent<MultipleImageManager>()
        ->_imageManager.CurrentImage = 2;
  }
  send("SettingController", "OnReplayClick");
  // Two frames after a restart are about 0.07 s, hence the limits of 0.15 here instead of exact
  // zeros.
  frames(2);
  EXPECT_FALSE(settings->isThemeComplate);
  EXPECT_NEAR(song->time(), 0.0, 0.15);
  EXPECT_LT(bar->CurrentTimer, 0.15f);
  // The length comes from the song cut, 20 - 0 seconds, and the replay must not change it.
  EXPECT_FLOAT_EQ(bar->TotalSecond, 20);
  if (GetParam() == TemplateKind::SingleImage) {
    EXPECT_EQ(animator->currentState(), "0");
    EXPECT_LT(animator->stateTime(), 0.15);
  }
  if (GetParam() == TemplateKind::MultipleImage) {
    // The photo stepping starts over with the first photo.
    EXPECT_EQ(animator->currentState(), "Image0");
    EXPECT_LT(animator->stateTime(), 0.15);
    auto* manager = TemplateLoader::instance->CurrentMultipleImageTemplate
                        ->getComponent<MultipleImageManager>();
    // Besides starting at the first photo, the stepping has to be running again: its data is
    // present and it is not stopped.
    EXPECT_TRUE(manager->DataReceived);
    EXPECT_FALSE(manager->stop);
    EXPECT_EQ(manager->_imageManager.CurrentImage, 0);
    EXPECT_FALSE(animator->getBool("Image0"));
  }
}

INSTANTIATE_TEST_SUITE_P(Control, TemplateKinds,
                         ::testing::Values(TemplateKind::ParticleOnly, TemplateKind::SingleImage,
                                           TemplateKind::MultipleImage),
                         [](const auto& info) {
                           // gtest needs a distinct name for each parameter. A kind added to the
                           // enum needs its own case here, or the default would name it
                           // MultipleImage a second time.
                           switch (info.param) {
                             case TemplateKind::ParticleOnly:
                               return "ParticleOnly";
                             case TemplateKind::SingleImage:
                               return "SingleImage";
                             default:
                               return "MultipleImage";
                           }
                         });

using FinishedPreview = PreviewScene;

TEST_F(FinishedPreview, APauseOnEitherOwnerReplaysFromTheStart) {
  // The cut from 5 to 7 lasts 2 s, which is 60 frames. The start is not 0, so a replay from the
  // cut's start can be told from one at the beginning of the file.
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "5", "7"));
  frames(10);
  engine::AudioSource* song = SelectMusic::songPlayer();
  SeekbarManager* bar = SeekbarManager::instance;
  SettingController* settings = SettingController::instance;
  // Both objects answer the same message. The second round needs no new load: the first owner's
  // replay runs to its end in the next 90 frames, so each owner meets a finished preview.
  for (const char* owner : {"TemplateLoader", "TempletePreviewManager"}) {
    SCOPED_TRACE(owner);
    frames(90);  // past the 2 s cut
    ASSERT_TRUE(settings->isThemeComplate);
    ASSERT_EQ(timeScale(), 0);
    ASSERT_TRUE(settings->ReplayButton_MainPreview->activeSelf());

    send(owner, "pauseAndPlayPreview");
    frames(2);
    EXPECT_FALSE(settings->isThemeComplate);
    EXPECT_EQ(timeScale(), 1);
    EXPECT_TRUE(song->isPlaying());
    // The song returns to 5, the start of the cut, while the seek bar counts from 0.
    EXPECT_NEAR(song->time(), 5.0, 0.15);
    EXPECT_TRUE(bar->startTimeCalculation);
    EXPECT_LT(bar->CurrentTimer, 0.15f);
    EXPECT_FALSE(settings->ReplayButton_MainPreview->activeSelf());
    // The preview manager has a replay button of its own, so both must be hidden whichever owner
    // took the message.
    EXPECT_FALSE(TempletePreviewManager::instance->replayBtn->activeSelf());
  }
}

TEST_F(FinishedPreview, TheNextTemplateAfterAFinishedOnePausesInsteadOfReplaying) {
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "5", "7"));
  frames(100);  // past the 2 s cut
  ASSERT_TRUE(SettingController::instance->isThemeComplate);
  // If the finished flag of the first template outlived this load, the next pauseAndPlayPreview
  // would count as a replay and the clock would not stop.
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20"));
  ASSERT_TRUE(engine::test::stepUntil([&] { return !TemplateLoader::instance->IsDataLoading; },
                                      [&] { frames(1); }));
  // About a second of play carries the song well away from 0, so that resuming and restarting give
  // clearly different times.
  frames(30);
  engine::AudioSource* song = SelectMusic::songPlayer();
  const double at = song->time();
  send("TemplateLoader", "pauseAndPlayPreview");
  // These five frames pass with the clock stopped and so add nothing to the song's time. Only the
  // two frames after the second message count, which is where 2.0 / 30 comes from.
  frames(5);
  EXPECT_EQ(timeScale(), 0);
  send("TemplateLoader", "pauseAndPlayPreview");
  frames(2);
  EXPECT_EQ(timeScale(), 1);
  // Resumed where it was, not from the cut's start.
  EXPECT_NEAR(song->time(), at + 2.0 / 30, 0.1);
}

// What the reset puts back, after a filter template played to its end and the user went back.
TEST_F(FinishedPreview, TheResetHidesAndEmptiesWhatTheLastCompositionShowed) {
  // A photo with a filter on a cut of 1 s, from 5 to 6. The 80 frames below are over 2.6 s, enough
  // for the load and the whole cut.
  UserData r = *parseUserData(record(true, "beat_20s.wav", "5", "6"));
  r.imagesPath = {(control_test::kContent / "photos" / "portrait.jpg").string()};
  r.IsUserPlusModual = "1";
  r.FilterBundlePath = (control_test::kContent / "bundles" / "filter_frame.bundle").string();
  r.FilterPrefabName = "FramedPhoto";
  send("TemplateLoader", "LoadWholeData", toJson(r));
  frames(80);
  SettingController* settings = SettingController::instance;
  SetResolution* layout = SetResolution::instance;
  SeekbarManager* bar = SeekbarManager::instance;
  // These assertions show that the finished composition really has its flag set, a side object
  // visible and the bar nearly full. Without them, the checks after the reset could pass on a
  // scene that never changed.
  ASSERT_TRUE(settings->isThemeComplate);
  ASSERT_TRUE(layout->_RightSideObject[0]->activeSelf());
  ASSERT_GT(bar->VideoBar->fillAmount, 0.9f);
  send("TemplateLoader", "ResetTemplateImages");
  // Zooming to 900 gives a width of 900 or 506.25 depending on the chosen side. Neither is 720, so
  // the reset has to restore the size.
  send("SettingController", "VideoSizeChange", "900");
  send("SettingController", "OnBackClick");
  frames(1);
  ASSERT_TRUE(settings->ResetTransitionButton->activeSelf());
  ASSERT_TRUE(settings->BackToMain);
  engine::Object* surface = &settings->_VideoSurface->object();
  ASSERT_NE(surface->transform().rectSize().x, 720);

  send("TemplateLoader", "BackToHome");
  frames(1);
  // Each condition is worked out once, when the table is built, so it must come after the frame
  // that handles BackToHome. The loop uses EXPECT_TRUE, so one run names every part that was not
  // put back.
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"finished flag cleared", !settings->isThemeComplate},
      {"transition reset button hidden", !settings->ResetTransitionButton->activeSelf()},
      {"drip reset button hidden", !settings->ResetDripButton->activeSelf()},
      {"back button shown", settings->_BackButton->activeSelf()},
      {"seek bar empty", bar->VideoBar->fillAmount == 0},
      {"back support hidden", !layout->_BackSupport || !layout->_BackSupport->activeSelf()},
      {"right 0 hidden", !layout->_RightSideObject[0]->activeSelf()},
      {"right 5 hidden", !layout->_RightSideObject[5]->activeSelf()},
      {"left 0 hidden", !layout->_LeftSideObject[0]->activeSelf()},
      {"left 2 hidden", !layout->_LeftSideObject[2]->activeSelf()},
      {"video surface 720 x 1280", surface->transform().rectSize() == engine::Vec2{720, 1280}},
      {"video surface scale 1.02", surface->transform().localScale().x == 1.02f},
      {"loading panel portrait size",
       TemplateLoader::instance->_MyLoadingPanel->transform().rectSize() ==
           engine::Vec2{layout->PortraitViewX, layout->PortraitViewY}},
      {"back to main cleared", !settings->BackToMain},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.ok) << c.what;
}

using OtherCompositions = PreviewScene;

TEST_F(OtherCompositions, ASlideshowReplayRebuildsOneThemeInstance) {
  ShowToast* state = ShowToast::instance;
  state->isPhotoSlideshow = true;
  // The slideshow replay makes its theme from this template, so a bare object with a recognisable
  // name is enough.
  state->SpamMovieTheme =
      std::make_shared<engine::TemplateObject>(std::make_unique<engine::Object>("Theme"));
  engine::Object* parent = core->world().find("PhotoslideshowTheme");
  ASSERT_NE(parent, nullptr);
  // Three replays would leave three children if the earlier instance stayed. One child at the end
  // shows that each replay replaces it.
  for (int i = 0; i < 3; ++i) {
    send("SettingController", "OnReplayClick");
    frames(1);
  }
  ASSERT_EQ(parent->childCount(), 1u);
  EXPECT_EQ(parent->child(0)->name(), "Theme");
  // showPreview must follow the rebuild, since the instance it pointed to before is gone.
  EXPECT_EQ(state->showPreview.get(), parent->child(0));
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FALSE(SettingController::instance->ReplayButton_MainPreview->activeSelf());
}

TEST_F(OtherCompositions, FastTransitionAndUserVideoReplaysRunTheSeekBarForTheirLength) {
  ExportController* ec = ExportController::instance;
  SettingController* settings = SettingController::instance;
  engine::AudioSource* song = SelectMusic::songPlayer();
  // The two lengths differ on purpose: TotalSecond then tells which one a replay used, 12 for the
  // fast transition and 9 for the user video.
  ec->VideoLenght = 12;
  ec->TotalVideoLength = 9;

  ec->_IsFastTransition = true;
  // Both replay buttons are shown first, so that the replay has something to hide.
  settings->showReplayButtons(true);
  send("SettingController", "OnReplayClick");
  frames(1);
  EXPECT_FLOAT_EQ(SeekbarManager::instance->TotalSecond, 12);
  EXPECT_FALSE(settings->ReplayButton_MainPreview->activeSelf());
  EXPECT_FALSE(settings->ReplayButton_Second->activeSelf());

  // A user video with the built-in song: the video's own sound plays, the song is muted.
  ec->_IsFastTransition = false;
  ec->IsSelectedVideo = true;
  // Setting the flag is enough to finish the preview: on the next frame the replay button appears
  // and the clock stops, without playing the video through.
  settings->isThemeComplate = true;
  frames(1);
  EXPECT_TRUE(settings->ReplayButton_MainPreview->activeSelf());
  EXPECT_EQ(timeScale(), 0);
  send("SettingController", "OnReplayClick");
  frames(1);
  EXPECT_FALSE(settings->isThemeComplate);
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FLOAT_EQ(SeekbarManager::instance->TotalSecond, 9);
  EXPECT_TRUE(song->mute);
  EXPECT_FALSE(settings->ReplayButton_MainPreview->activeSelf());
}

using AspectChange = PreviewScene;

TEST_F(AspectChange, TheCurrentAspectOrAnUnknownCodeChangesNothing) {
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20", "1"));
  frames(10);
  // The checks in the loop read this reference again: if the particle had been rebuilt, the old
  // object would be gone and the reference null.
  engine::Ref<engine::Object> first = SettingController::instance->_CurrentParticle;
  ASSERT_NE(first.get(), nullptr);
  // The load may have made this call already, so the loop compares with this count and not with
  // zero.
  const int footers = count("DisableFooter");
  // "1" is the aspect the template was loaded with, while "9" and "" name none. In every case the
  // particle, aspect and footer calls stay as they were and no loading panel is left up.
  for (const char* code : {"1", "9", ""}) {
    SCOPED_TRACE(code);
    send("SettingController", "ChangeCanvas", code);
    frames(5);
    EXPECT_NE(first.get(), nullptr);
    EXPECT_EQ(count("DisableFooter"), footers);
    EXPECT_EQ(aspectCode(ExportController::instance->CurrentSize), "1");
    EXPECT_FALSE(TemplateLoader::instance->IsCanvasChange);
    EXPECT_FALSE(SettingController::instance->_MyLoadingPanel->activeSelf());
  }
}

TEST_F(AspectChange, AnotherAspectReloadsTheTemplateWithTheUsersTexts) {
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20", "1"));
  frames(10);
  ASSERT_NE(SettingController::instance->_CurrentParticle.get(), nullptr);
  // What an edit of the texts leaves.
  applyParticleTexts(TextData{"", "", {"Anna", "Forever"}});

  send("SettingController", "ChangeCanvas", "2");
  frames(12);
  ExportController* ec = ExportController::instance;
  // Fetched only now, because the aspect change rebuilds the particle and a pointer taken before
  // it would be stale.
  engine::Object* p = SettingController::instance->_CurrentParticle.get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(aspectCode(ec->CurrentSize), "2");
  // The particle holds one child for each layout, and code "2" shows the 720 x 720 one in place of
  // the 720 x 900 one.
  EXPECT_TRUE(p->findChild("_720X720")->activeSelf());
  EXPECT_FALSE(p->findChild("_720X900")->activeSelf());
  EXPECT_EQ(ec->_myTextData_particle.data, (std::vector<std::string>{"Anna", "Forever"}));
  auto* data = p->getComponent<ParticleData>();
  ASSERT_EQ(data->EditableText.size(), 2u);
  // One editable text can be drawn by several objects, so each of them must show the user's words,
  // not just the first.
  for (auto& text : data->EditableText[0]._Lettrix) EXPECT_EQ(getText(text.get()), "Anna");
  for (auto& text : data->EditableText[1]._Lettrix) EXPECT_EQ(getText(text.get()), "Forever");
  EXPECT_FALSE(TemplateLoader::instance->IsCanvasChange);
  EXPECT_FALSE(SettingController::instance->_MyLoadingPanel->activeSelf());
  EXPECT_TRUE(SelectMusic::songPlayer()->isPlaying());

  // The next template is a new one: its own placeholders, not the carried texts.
  send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20", "0"));
  frames(12);
  EXPECT_EQ(ec->_myTextData_particle.data,
            (std::vector<std::string>{"Happy Birthday", "With love"}));
}

using FailedParticle = PreviewScene;

// A particle message whose bundle cannot be opened, or whose object is not in it: the sparkle
// particle on screen stays the composition's, through an aspect change and into the export.
TEST_F(FailedParticle, ThePreviousParticleStaysTheOneTheAspectChangeAndTheExportRebuild) {
  // Each value is a bundle path and an object name joined by a question mark. The first fails on
  // opening the bundle; the second uses the hearts bundle and fails on the name, so both ways of
  // failing are covered.
  for (const std::string& bad :
       {std::string("/nonexistent/nope.bundle?Nope"),
        (control_test::kContent / "bundles" / "particle_hearts.bundle").string() + "?Nope"}) {
    SCOPED_TRACE(bad);
    send("TemplateLoader", "LoadWholeData", record(true, "beat_20s.wav", "0", "20"));
    ASSERT_TRUE(engine::test::stepUntil(
        [&] { return SettingController::instance->_CurrentParticle.get(); }, [&] { frames(1); }));
    send("TemplateLoader", "LoadParticle", bad);
    frames(10);
    engine::Object* particle = SettingController::instance->_CurrentParticle.get();
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->name(), "Sparkle");
    // The stored name matters as much as the object on screen: had it become "Nope", a later
    // rebuild by name would look for the wrong particle.
    EXPECT_EQ(ExportController::instance->_particleObjectName, "Sparkle");
    EXPECT_FALSE(SettingController::instance->_MyLoadingPanel->activeSelf());

    // The record was loaded with size "0", so "2" is a real change and forces a reload.
    send("SettingController", "ChangeCanvas", "2");
    frames(2);  // the reload's reset
    // Before the reset, the old particle is still there and nothing is loading, so this condition
    // would hold at once. That is why the two frames above must come first.
    ASSERT_TRUE(engine::test::stepUntil(
        [&] {
          return !TemplateLoader::instance->IsDataLoading &&
                 SettingController::instance->_CurrentParticle.get();
        },
        [&] { frames(1); }));
    frames(5);
    ASSERT_NE(SettingController::instance->_CurrentParticle.get(), nullptr);
    EXPECT_EQ(SettingController::instance->_CurrentParticle->name(), "Sparkle");

    send("SettingController", "OnSelectQuality", "360");
    ASSERT_TRUE(engine::test::stepUntil(
        [&] {
          // The instance is checked first because it may still be null while the export scene
          // loads. The wait also ends on a failed export, so the check below reports the failure
          // without running out the whole wait.
          return Lumo::ApplyExportSetting::instance &&
                 (Lumo::ApplyExportSetting::instance->startCalculate ||
                  Lumo::ApplyExportSetting::instance->exportFailed());
        },
        [&] { frames(1); }));
    EXPECT_EQ(count("ExportFailed"), 0);
    ASSERT_NE(exportComposition().particle.get(), nullptr);
    // The export builds its own particle, so this name shows that it used the data of the last
    // particle that loaded.
    EXPECT_EQ(exportComposition().particle->name(), "Sparkle");
    // Back to a fresh preview for the next case.
    core = nullptr;
    // The old core is dropped before this, since SetUp deletes the data directory and builds a new
    // core on it. The sink is kept, so call counts carry over into the second case.
    SetUp();
  }
}

}  // namespace
