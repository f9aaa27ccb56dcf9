// The preview's controls: buttons and host calls, dialogs, the text panel, the quality step,
// the video's fit modes and zoom, the slider resets, creation and start.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "engine/input/BackKey.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/UiImage.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

using namespace orvel;
using control_test::PreviewScene;

namespace {

using PreviewButtons = PreviewScene;

// Every call carries "currentActivity" as its first argument, and the table holds what follows it.
// The export button thus gives {"currentActivity", "particle"}, the other four only
// {"currentActivity"}.
TEST_F(PreviewButtons, ATapOnEachButtonMakesItsHostCall) {
  struct Case {
    engine::Vec2 at;  // screen pixels from the bottom left, on the 720 x 1280 layout
    const char* method;
    std::vector<std::string> args;  // after the activity
  };
  const Case cases[] = {
      {{70, 1180}, "mShowBackFromPreviewDailog", {}}, {{240, 190}, "OpenFramePanel", {}},
      {{360, 190}, "OpenStickerPanel", {}},           {{480, 190}, "FavourtiteTemplateManager", {}},
      {{360, 95}, "ExportVideo", {"particle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Press and release are fed on separate frames, so the button goes through a whole tap as it
    // would under a finger.
    core->touches().feed(1, engine::TouchPhase::Began, c.at);
    frames(1);
    core->touches().feed(1, engine::TouchPhase::Ended, c.at);
    frames(1);
    // The count runs from the scene load, so exactly 1 also shows that neither loading nor an
    // earlier tap in the table made this call.
    ASSERT_EQ(count(c.method), 1);
    std::vector<std::string> expected{"currentActivity"};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(last(c.method)->args, expected);
    EXPECT_EQ(last(c.method)->className, "com.root.bridge.AndroidPluginClass");
  }
}

TEST_F(PreviewButtons, BackAndTheHostsDialogSetAndClearBackToMain) {
  SettingController* settings = SettingController::instance;
  core->backKey().press();
  frames(1);
  EXPECT_EQ(count("mShowBackFromPreviewDailog"), 1);
  EXPECT_TRUE(settings->BackToMain);
  frames(1);  // a press counts on one frame only
  EXPECT_EQ(count("mShowBackFromPreviewDailog"), 1);

  // The loading panel and the mute are switched on by hand, to give NothingIsChanged something to
  // undo besides BackToMain.
  settings->_MyLoadingPanel->setActive(true);
  SelectMusic::songPlayer()->setMute(true);
  send("SettingController", "NothingIsChanged");
  frames(1);
  EXPECT_FALSE(settings->BackToMain);
  EXPECT_FALSE(settings->_MyLoadingPanel->activeSelf());
  EXPECT_FALSE(SelectMusic::songPlayer()->mute);

  // BackToMain was just cleared, so the true value read next can only come from this message.
  send("SettingController", "OnSettingButtonClick");
  frames(1);
  EXPECT_TRUE(settings->BackToMain);
}

// Runs the same message against two templates in turn. One without a particle has no texts and
// leads to NoEditableTextPanel with an empty second argument; the sparkle particle leads to
// EditInput, whose second argument is the texts as JSON.
TEST_F(PreviewButtons, TheTextPanelOffersTheTemplatesTextsOrSaysThereAreNone) {
  send("TemplateLoader", "LoadWholeData", record(false, "", "", ""));
  frames(6);
  send("SettingController", "ShowTextPanel");
  frames(1);
  ASSERT_NE(last("NoEditableTextPanel"), nullptr);
  EXPECT_EQ(last("NoEditableTextPanel")->args, (std::vector<std::string>{"currentActivity", ""}));
  EXPECT_EQ(count("EditInput"), 0);

  send("TemplateLoader", "LoadWholeData", record(true, "", "", ""));
  frames(8);
  send("SettingController", "ShowTextPanel");
  frames(1);
  const engine::HostCall* edit = last("EditInput");
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->args.size(), 2u);
  auto texts = parseEditableTextData(edit->args[1]);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->_myTextData_particle.data,
            (std::vector<std::string>{"Happy Birthday", "With love"}));
  // Still the one call from the first half: a template with texts must not also report that it has
  // none.
  EXPECT_EQ(count("NoEditableTextPanel"), 1);
}

TEST_F(PreviewButtons, AnUnknownQualityStartsNoExportButLeavesIsExportSet) {
  ExportController* ec = ExportController::instance;
  ASSERT_EQ(ec->VideoQuality, 720);
  // "1080" is a number but not an offered quality, "" is no number, and "720p" only begins with
  // one. Reading "720p" by its prefix would leave VideoQuality at 720 as well, so the unchanged
  // scene and the empty AudioPath are what show that no export began.
  for (const char* quality : {"1080", "", "720p"}) {
    SCOPED_TRACE(quality);
    // The previous round leaves IsExport set, so it is cleared to make each case prove that its
    // own message sets it.
    ec->IsExport = false;
    send("SettingController", "OnSelectQuality", quality);
    frames(2);
    EXPECT_TRUE(ec->IsExport);
    EXPECT_EQ(ec->VideoQuality, 720);
    EXPECT_EQ(core->scenes().activeSceneName(), "_PreviewScreen");
    EXPECT_TRUE(ShowToast::instance->AudioPath.empty());
  }
}

TEST_F(PreviewButtons, AKnownQualityNamesTheBuiltInSongForTheExport) {
  ExportController* ec = ExportController::instance;
  // The name is read before the message, because one frame later the active scene is already
  // _ExportScene. No template was loaded, so this is the clip the preview starts with.
  const std::string clip = SelectMusic::songPlayer()->clip->name();
  send("SettingController", "OnSelectQuality", "480");
  frames(1);
  EXPECT_TRUE(ec->IsExport);
  EXPECT_EQ(ec->VideoQuality, 480);
  EXPECT_EQ(ShowToast::instance->AudioPath, clip + ".mp3");
  EXPECT_EQ(core->scenes().activeSceneName(), "_ExportScene");
}

TEST_F(PreviewButtons, ThreeTapsOnTheFitButtonReturnToFitToScreen) {
  SettingController* settings = SettingController::instance;
  ExportController* ec = ExportController::instance;
  engine::VideoSurface* surface = settings->_VideoSurface.get();
  ASSERT_NE(surface, nullptr);
  settings->_VideoPositionBtnParent->setActive(true);  // as a video load shows them
  // The order matters: Step::shown indexes this array, with 0 for fit, 1 for fill and 2 for
  // stretch.
  engine::Object* buttons[] = {settings->_FitToScreenbtn.get(), settings->_Fillbtn.get(),
                               settings->_Stretchbtn.get()};
  struct Step {
    engine::VideoScaleMode mode;
    const char* name;
    int shown;  // the button shown afterwards
  };
  // The visible button stands for the current mode, and pressing it moves on to the next. Pressing
  // button 0 gives FillAndCrop and shows button 1, pressing 1 gives Stretch and shows 2, and
  // pressing 2 gives Fit and shows 0 again.
  const Step steps[] = {{engine::VideoScaleMode::FillAndCrop, "ScaleAndCrop", 1},
                        {engine::VideoScaleMode::Stretch, "StretchToFill", 2},
                        {engine::VideoScaleMode::Fit, "ScaleToFit", 0}};
  int shown = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(buttons[shown]->activeInHierarchy());
    buttons[shown]->getComponent<engine::Button>()->press();
    frames(1);
    EXPECT_EQ(surface->mode, s.mode);
    // The export controller keeps the mode as a text of its own, so it has to change together with
    // the surface's mode.
    EXPECT_EQ(ec->_ScaleMode, s.name);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->activeSelf(), i == s.shown) << i;
    shown = s.shown;
  }
}

TEST_F(PreviewButtons, TheZoomSizesTheVideoSurfaceAlongTheChosenSide) {
  SettingController* settings = SettingController::instance;
  ExportController* ec = ExportController::instance;
  engine::Object& surface = settings->_VideoSurface->object();
  struct Case {
    bool byWidth;
    const char* value;
    engine::Vec2 size;
  };
  // The surface keeps its 9:16 shape and the value sets one side. By width, 900 gives a height of
  // 900 * 16 / 9 = 1600; by height, 900 gives a width of 900 * 9 / 16 = 506.25; by width, 360.5
  // gives about 640.8889.
  const Case cases[] = {{true, "900", {900, 1600}},
                        {false, "900", {506.25f, 900}},
                        {true, "360.5", {360.5f, 640.8889f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    settings->ZoomDependencyOnWidth = c.byWidth;
    send("SettingController", "VideoSizeChange", c.value);
    frames(1);
    EXPECT_NEAR(surface.transform().rectSize().x, c.size.x, 1e-3);
    EXPECT_NEAR(surface.transform().rectSize().y, c.size.y, 1e-3);
    // The export controller holds its own copy of the size, which must match what the preview
    // shows.
    EXPECT_NEAR(ec->RawImageWidth, c.size.x, 1e-3);
    EXPECT_NEAR(ec->RawImageHeight, c.size.y, 1e-3);
  }
  // Not a number: nothing changes.
  send("SettingController", "VideoSizeChange", "wide");
  frames(1);
  // 360.5 is the width left by the last case of the table, so both the stored size and
  // CurrentValue keep the last value that could be read.
  EXPECT_NEAR(ec->RawImageWidth, 360.5f, 1e-3);
  EXPECT_FLOAT_EQ(settings->CurrentValue, 360.5f);
}

TEST_F(PreviewButtons, TheFavouriteLookAndThePlatformVersion) {
  SettingController* settings = SettingController::instance;
  // The scene gives the button its two looks, and the preview asks for the whole display.
  ASSERT_EQ(settings->_FavTemplateSprite.size(), 2u);
  auto plain = settings->_FavTemplateSprite[0], marked = settings->_FavTemplateSprite[1];
  ASSERT_TRUE(plain && marked && plain != marked);
  EXPECT_TRUE(engine::Screen::fullScreen());
  for (const auto* look : {&settings->_DefautparticleSprite, &settings->_Defautphoto_storySprite,
                           &settings->_DefautdripSprite, &settings->_resetparticleSprite,
                           &settings->_resetphoto_storySprite, &settings->_resetdripSprite})
    EXPECT_NE(*look, nullptr);
  EXPECT_NE(TemplateLoader::instance->LayerObject.get(), nullptr);
  EXPECT_NE(TemplateLoader::instance->FullScreenView.get(), nullptr);
  EXPECT_EQ(settings->FullScreenView.get(), TemplateLoader::instance->FullScreenView.get());
  // Only "0" is expected to give the plain look; other texts, even "yes", give the marked one. The
  // plain case stands between the two marked ones, so the last message has to switch the picture
  // itself.
  for (auto [arg, look] : {std::pair{"1", marked}, {"0", plain}, {"yes", marked}}) {
    send("SettingController", "ChangefavouriteButtonSprite", arg);
    frames(1);
    EXPECT_EQ(settings->_FavTempButtonImage->sprite, look) << arg;
  }
  send("SettingController", "checkAndroidVersion", "33");
  send("SettingController", "checkAndroidVersion", "thirty");
  frames(1);
  // Both messages are posted before the frame runs. The second is not a number, so it must leave
  // the 33 of the first in place.
  EXPECT_EQ(ShowToast::instance->androidVertion, 33);
}

TEST_F(PreviewButtons, TheSliderResetsPutBackTenAndFifteenAndTheBeatSettingsFollow) {
  SettingController* settings = SettingController::instance;
  ExportController* ec = ExportController::instance;
  auto* beats = dynamic_cast<engine::Slider*>(settings->Beats.get());
  auto* sim = dynamic_cast<engine::Slider*>(settings->Simmulation.get());
  ASSERT_NE(beats, nullptr);
  ASSERT_NE(sim, nullptr);
  // The sliders also take negative positions, while the beat setting keeps the size without the
  // sign: -12 on the slider reads as 12 in _beatsValue, and 10 reads as 10.
  beats->setValue(-12);
  sim->setValue(-15);
  ASSERT_FLOAT_EQ(ec->_beatsValue, 12);

  // The reset goes through the slider, so its change event runs the beat settings.
  settings->RefreshBeatsSlider();
  EXPECT_FLOAT_EQ(beats->value, 10);
  EXPECT_FLOAT_EQ(ec->_beatsValue, 10);
  // The two resets are independent: putting the beats slider back leaves the simulation slider at
  // -15.
  EXPECT_FLOAT_EQ(sim->value, -15);
  settings->RefreshSimulationSlider();
  EXPECT_FLOAT_EQ(sim->value, 15);
  EXPECT_FLOAT_EQ(ec->_sumulationValue, 15);

  // Both sliders are moved away again, so that the single host message has to reset the two of
  // them.
  beats->setValue(-12);
  sim->setValue(-15);
  send("SettingController", "resetBeatAndSimulationSlider");
  frames(1);
  EXPECT_FLOAT_EQ(beats->value, 10);
  EXPECT_FLOAT_EQ(sim->value, 15);
  EXPECT_FLOAT_EQ(ec->_beatsValue, 10);
  EXPECT_FLOAT_EQ(ec->_sumulationValue, 15);
}

TEST_F(PreviewButtons, CreationAndStartHandOverFromTheLauncherAndFromAnExport) {
  EXPECT_TRUE(engine::Screen::neverSleep());
  EXPECT_EQ(count("LuanchApp"), 0);
  EXPECT_EQ(count("LoadVideo"), 0);
  // These two marks tell the next preview load where the user comes from. That load is expected to
  // answer them with one LuanchApp and one LoadVideo call and to clear both, so that a later load
  // does not repeat the hand-over.
  core->preferences().setInt("GoToMain", 1);
  ShowToast::instance->isGotoPlayer = true;
  // A value other than the preview's starting 720, so that the check after the reload can see the
  // quality being put back.
  ExportController::instance->VideoQuality = 360;
  ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
  frames(2);
  EXPECT_EQ(count("LuanchApp"), 1);
  // The fallback of -1 tells a stored 0 from a missing key: the mark must be written back as 0,
  // not removed.
  EXPECT_EQ(core->preferences().getInt("GoToMain", -1), 0);
  EXPECT_EQ(count("LoadVideo"), 1);
  EXPECT_FALSE(ShowToast::instance->isGotoPlayer);
  // The preview state of the first load survives; the reloaded scene's copy removed itself.
  EXPECT_EQ(core->world().findObjectsOfType<ShowToast>().size(), 1u);
  EXPECT_EQ(ExportController::instance->VideoQuality, 720);
}

TEST_F(PreviewButtons, AToastIsKeptAndHandedToTheHost) {
  ShowToast::instance->showToastOnUiThread("Saved to Lumo");
  EXPECT_EQ(ShowToast::instance->toastString, "Saved to Lumo");
  // No frame has run since the call, so the host call is made within showToastOnUiThread itself
  // and does not wait for the next step.
  ASSERT_NE(last("showToast"), nullptr);
  EXPECT_EQ(last("showToast")->args,
            (std::vector<std::string>{"currentActivity", "Saved to Lumo"}));
}

}  // namespace
