/*
 * Turns the preview screen's button presses and the host's string messages into work for other
 * components. Playback goes to the rules of the current composition kind, aspect changes to the
 * template loader, zoom and scale modes to the video pictures, and dialogs back to the host
 * through hostCall. A time scale of 0 on the world clock means paused, and isThemeComplate decides
 * whether the next press resumes or replays. An export first runs the export writer on the live
 * preview and only then loads the export scene.
 */
#include "orvel/preview/SettingController.h"
#include "orvel/core/Aspect.h"

#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/doc/SceneManager.h"
#include "engine/input/BackKey.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/ui/Slider.h"
#include "orvel/core/CompositionClock.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ExportWriters.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/LayerManagement.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

SettingController* SettingController::instance = nullptr;
Notice<int> SettingController::androidVersionStored("checkAndroidVersion");

namespace {

// Slider values the reset buttons put back.
constexpr float kDefaultBeats = 10;
constexpr float kDefaultSimulation = 15;

// Sets a slider through its setter, so its change event runs the beat settings; a component that
// is not a slider only gets its "value" field written.
void setSlider(engine::Component* slider, float value) {
  // The real slider is tried first, because writing the field directly would bypass its setter. A
  // null component fails both tests and is skipped without a warning.
  if (auto* s = dynamic_cast<engine::Slider*>(slider))
    s->setValue(value);
  else if (slider && !setFloatField(slider, "value", value))
    engine::log::warning("Slider reset: the component has no value");
}

}  // namespace

// With no ShowToast the answer is false, the same as for a song that is not a device file.
bool SettingController::songIsDeviceFile() {
  ShowToast* state = ShowToast::instance;
  return state && isFlagSet(state->SDCardorDefalt);
}

void SettingController::startSeekBar(float seconds) {
  if (auto* bar = SeekbarManager::instance) bar->StartSeekBaars(seconds);
}

void SettingController::reflect(engine::TypeBuilder<SettingController>& t) {
  t.field("_MyLoadingPanel", &SettingController::_MyLoadingPanel)
      .field("ReplayButton_MainPreview", &SettingController::ReplayButton_MainPreview)
      .field("ReplayButton_Second", &SettingController::ReplayButton_Second)
      .field("ReplayButton_Third", &SettingController::ReplayButton_Third)
      .field("Beats", &SettingController::Beats)
      .field("Simmulation", &SettingController::Simmulation)
      .field("_SettingButton", &SettingController::_SettingButton)
      .field("_BeatSettingsPanel", &SettingController::_BeatSettingsPanel)
      .field("_BackButton", &SettingController::_BackButton)
      .field("_FavouriteButton", &SettingController::_FavouriteButton)
      .field("VideoStory", &SettingController::VideoStory)
      .field("FullScreenView", &SettingController::FullScreenView)
      .field("videoTimeBarSlider", &SettingController::videoTimeBarSlider)
      .field("Inrto_Favorite_Particles", &SettingController::Inrto_Favorite_Particles)
      .field("_LayerButton", &SettingController::_LayerButton)
      .field("_VideoPositionBtnParent", &SettingController::_VideoPositionBtnParent)
      .field("_FavTempButtonImage", &SettingController::_FavTempButtonImage)
      .field("_FavTemplateSprite", &SettingController::_FavTemplateSprite)
      .field("_LayerImage", &SettingController::_LayerImage)
      .field("_LayerSprite", &SettingController::_LayerSprite)
      .field("_LayerCounter", &SettingController::_LayerCounter)
      .field("CounterParent", &SettingController::CounterParent)
      .field("Inrto_Overlay", &SettingController::Inrto_Overlay)
      .field("_FitToScreenbtn", &SettingController::_FitToScreenbtn)
      .field("_Fillbtn", &SettingController::_Fillbtn)
      .field("_Stretchbtn", &SettingController::_Stretchbtn)
      .field("_VideoSurface", &SettingController::_VideoSurface)
      .field("_UnSelectedThemeBorder", &SettingController::_UnSelectedThemeBorder)
      .field("_SelectedThemeBorder", &SettingController::_SelectedThemeBorder)
      .field("ResetTransitionButton", &SettingController::ResetTransitionButton)
      .field("ResetPhotoStoryButton", &SettingController::ResetPhotoStoryButton)
      .field("ResetDripButton", &SettingController::ResetDripButton)
      .field("_DefautparticleSprite", &SettingController::_DefautparticleSprite)
      .field("_Defautphoto_storySprite", &SettingController::_Defautphoto_storySprite)
      .field("_DefautdripSprite", &SettingController::_DefautdripSprite)
      .field("_resetparticleSprite", &SettingController::_resetparticleSprite)
      .field("_resetphoto_storySprite", &SettingController::_resetphoto_storySprite)
      .field("_resetdripSprite", &SettingController::_resetdripSprite)
      .field("Intro_Particle_DefaultImage", &SettingController::Intro_Particle_DefaultImage)
      .field("Intro_Particle_UserImage", &SettingController::Intro_Particle_UserImage)
      .field("Intro_PhotoStory_DefaultImage", &SettingController::Intro_PhotoStory_DefaultImage)
      .field("Intro_PhotoStory_UserImage", &SettingController::Intro_PhotoStory_UserImage)
      .field("Intro_Drip_DefaultImage", &SettingController::Intro_Drip_DefaultImage)
      .field("Intro_Drip_UserImage", &SettingController::Intro_Drip_UserImage)
      .field("Intro_Particle_Text", &SettingController::Intro_Particle_Text)
      .field("Intro_PhotoStory_Text", &SettingController::Intro_PhotoStory_Text)
      .field("Intro_Drip_Text", &SettingController::Intro_Drip_Text)
      .field("Intro_Sound", &SettingController::Intro_Sound)
      .field("MaxZoom", &SettingController::MaxZoom)
      .field("MinZoom", &SettingController::MinZoom)
      .field("ZoomDependencyOnWidth", &SettingController::ZoomDependencyOnWidth)
      .field("RawImageWidth", &SettingController::RawImageWidth)
      .field("RawImageHeight", &SettingController::RawImageHeight);
  // These are the methods that can be found by name. Others, such as pauseToggle, resumeSong and
  // FinalExport, are not registered and are called directly from C++. Renaming a method here also
  // changes the name its callers by string must use.
  t.method("OnReplayClick", &SettingController::OnReplayClick)
      .method("ChangeCanvas", &SettingController::ChangeCanvas)
      .method("OnSelectQuality", &SettingController::OnSelectQuality)
      .method("NothingIsChanged", &SettingController::NothingIsChanged)
      .method("OnSettingButtonClick", &SettingController::OnSettingButtonClick)
      .method("ShowTextPanel", &SettingController::ShowTextPanel)
      .method("ChangefavouriteButtonSprite", &SettingController::ChangefavouriteButtonSprite)
      .method("VideoSizeChange", &SettingController::VideoSizeChange)
      .method("checkAndroidVersion", &SettingController::checkAndroidVersion)
      .method("OnBackClick", &SettingController::OnBackClick)
      .method("OnBackToMainMenu", &SettingController::OnBackToMainMenu)
      .method("SaveVideo", &SettingController::SaveVideo)
      .method("OpenFrame", &SettingController::OpenFrame)
      .method("OpenStickers", &SettingController::OpenStickers)
      .method("OnFavouriteClick", &SettingController::OnFavouriteClick)
      .method("ShowBeatSettings", &SettingController::ShowBeatSettings)
      .method("OnLayerButtonClicked", &SettingController::OnLayerButtonClicked)
      .method("FitToScreen", &SettingController::FitToScreen)
      .method("Fill", &SettingController::Fill)
      .method("Stretch", &SettingController::Stretch)
      .method("RefreshBeatsSlider", &SettingController::RefreshBeatsSlider)
      .method("RefreshSimulationSlider", &SettingController::RefreshSimulationSlider)
      .method("resetBeatAndSimulationSlider", &SettingController::resetBeatAndSimulationSlider);
}

// ---- Creation, start, the frame ----

void SettingController::awake() {
  instance = this;
  // The preview plays without touches for minutes at a time: the display must stay on.
  engine::Screen::setNeverSleep(true);
  auto* prefs = engine::Preferences::current();
  // A one-time request kept in the preferences: it is set back to 0 before the host is called, so
  // one stored 1 does not launch the main screen again at the next creation.
  if (prefs && prefs->getInt("GoToMain", 0) == 1) {
    engine::guarded("Preference write failed: ", [prefs] { prefs->setInt("GoToMain", 0); });
    hostCall("LuanchApp", {});
  }
  resetStep_ = ResetStep(ResetStage::Settings, "settings", [this] {
    // A finished preview's flag would make the next template's first pause replay it.
    isThemeComplate = false;
    setActive(_BackButton, true);
    setActive(ResetDripButton, false);
    setActive(ResetTransitionButton, false);
  });
  // A step of its own, at a later stage than the settings step, so BackToMain is not cleared
  // together with the flags above.
  backToMainStep_ = ResetStep(ResetStage::AfterAll, "back to main", [this] { BackToMain = false; });
}

void SettingController::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SettingController::start() {
  if (auto* ec = ExportController::instance) {
    // The beats value is stored without its sign, so a slider at -10 gives 10, while the
    // simulation value keeps its sign. A missing slider, or one without a "value" field, gives 0
    // for either.
    ec->_beatsValue = std::fabs(getFloatField(Beats.get(), "value", 0));
    ec->_sumulationValue = getFloatField(Simmulation.get(), "value", 0);
  }
  // Also a one-time request: the flag is cleared before the host is asked for the video, so
  // another start does not ask again.
  if (auto* state = ShowToast::instance; state && state->isGotoPlayer) {
    state->isGotoPlayer = false;
    hostCall("LoadVideo", {});
  }
  // The quality returns to 720 at each start of this component and stays there until
  // OnSelectQuality accepts another.
  if (auto* ec = ExportController::instance) ec->VideoQuality = 720;
  CleanMomory();
}

void SettingController::showReplayButtons(bool on) {
  setActive(ReplayButton_MainPreview, on);
  setActive(ReplayButton_Second, on);
  setActive(ReplayButton_Third, on);
}

void SettingController::update() {
  // The kind's rules run before the back key is looked at, so a frame in which the key is pressed
  // still gets its normal update.
  currentKindRules().everyFrame(*this);
  if (auto* key = engine::BackKey::current(); key && key->pressedThisFrame()) {
    // The text editor panel, which would take the key first, does not exist in this build.
    OnBackClick();
  }
}

// ---- Replay and pause ----

void SettingController::OnReplayClick() {
  // Cleared before the replay starts; left set, resuming from a pause in the middle of the replay
  // would start it over.
  isThemeComplate = false;
  currentKindRules().replay(*this);
}

// One button with three outcomes, chosen from the clock and not from a flag of its own. A running
// preview is paused; a stopped one is replayed if it had finished, and otherwise resumed. The
// button passed in may be null, in which case only the playback changes.
void SettingController::pauseToggle(engine::Object* replayButton) {
  auto& clock = world()->clock();
  // Any scale other than 0 counts as running. Resuming sets it to 1, not to the scale that was in
  // force before the pause.
  if (clock.timeScale() != 0) {
    if (replayButton) replayButton->setActive(true);
    clock.setTimeScale(0);
    currentKindRules().pause(*this);
    return;
  }
  // This branch touches neither the time scale nor the button: both are left to the kind's replay
  // rule.
  if (isThemeComplate) {
    OnReplayClick();
    return;
  }
  if (replayButton) replayButton->setActive(false);
  clock.setTimeScale(1);
  currentKindRules().resume(*this);
}

// Stops the song and the watch on its cut together. The flag is cleared even when there is no
// player, so it cannot stay on without a song.
void SettingController::pauseSong() {
  if (auto* player = SelectMusic::songPlayer()) player->pause();
  if (auto* music = SelectMusic::instance) music->isSoundPlaying = false;
}

void SettingController::resumeSong() {
  if (auto* player = SelectMusic::songPlayer()) {
    // unPause goes on from the position where pauseSong stopped; a player that is not paused, such
    // as one that never started, has no such position and needs play.
    if (player->isPaused())
      player->unPause();
    else
      player->play();
  }
  // The cut watch resumes with the song: left off, a resumed song would play past its cut end
  // and keep the finished preview running.
  if (auto* music = SelectMusic::instance) music->isSoundPlaying = true;
}

// The kind is kept as well as sent on, because SaveVideo later passes it to the host with the
// export request.
void SettingController::currentThemeType(std::string kind) {
  Themetype = kind;
  hostCall("currentThemeType", {kind});
}

// ---- Aspect change, export ----

void SettingController::ChangeCanvas(std::string code) {
  // Changing the aspect reloads the whole template: the loader's current record is sent through
  // LoadWholeData again with only its size code replaced. Texts, media and other settings in that
  // record therefore travel with it unchanged.
  ExportController* ec = ExportController::instance;
  TemplateLoader* loader = TemplateLoader::instance;
  if (!ec || !loader) return;
  // The code is parsed before anything is touched, so an unknown one leaves the record, the flags
  // and the loading panel as they were.
  const std::optional<Aspect> aspect = parseAspect(code);
  if (!aspect) {
    engine::log::error(engine::cat("ChangeCanvas: '", code, "' is not an aspect code"));
    return;
  }
  // Choosing the aspect already shown ends here, which spares a full reload and keeps the loading
  // panel from appearing.
  if (*aspect == ec->CurrentSize) return;
  UserData copy = loader->_UserData;
  copy.CurrentSize = code;
  loader->_UserData = copy;
  // Both flags and the panel are set before LoadWholeData, so the load can see from its first step
  // that it is an aspect change.
  loader->IsCanvasChange = true;
  loader->IsDataLoading = true;
  setActive(_MyLoadingPanel, true);
  loader->LoadWholeData(toJson(copy));
}

// Only asks the host, telling it the composition kind; the export itself begins in
// OnSelectQuality.
void SettingController::SaveVideo() { hostCall("ExportVideo", {Themetype}); }

void SettingController::OnSelectQuality(std::string quality) {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  ec->IsExport = true;
  // An exact match on the three strings, so "1080", "0720" and an empty message are all refused.
  // It also means std::stoi below meets nothing but plain digits and cannot throw.
  if (quality != "360" && quality != "480" && quality != "720") {
    engine::log::error(
        engine::cat("OnSelectQuality: '", quality, "' is not a quality; no export started"));
    return;
  }
  ec->VideoQuality = std::stoi(quality);
  FinalExport();
}

void SettingController::FinalExport() {
  // An export may be started from a paused preview, whose time scale is 0; the clock is set
  // running before the scene changes.
  world()->clock().setTimeScale(1);
  // Where the user left the texts, stickers and video: what the export scene rebuilds.
  runExportWriter();
  ShowToast* state = ShowToast::instance;
  // For a song that is not a device file the path is made from the clip's name: a clip called
  // "Rain" gives "Rain.mp3". A device song keeps the AudioPath it already has.
  if (state && isFlagClear(state->SDCardorDefalt)) {
    engine::AudioSource* player = SelectMusic::songPlayer();
    std::string name = player && player->clip ? player->clip->name() : std::string();
    state->AudioPath = name + ".mp3";
  }
  auto* scenes = engine::SceneManager::current();
  // A missing scene manager and a refused load end the same way, with an error in the log and the
  // user still in the preview.
  if (!scenes || !scenes->loadScene("_ExportScene"))
    engine::log::error("FinalExport: the export scene could not be loaded; the preview stays");
}

// ---- Host dialogs and panels ----

void SettingController::NothingIsChanged(std::string) {
  // Takes back what a trip to a host dialog may have left behind: the pending return to the main
  // menu, a muted song and a visible loading panel. The message text is not used.
  BackToMain = false;
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
  setActive(_MyLoadingPanel, false);
}

void SettingController::OnSettingButtonClick(std::string) { BackToMain = true; }

void SettingController::OnBackClick() {
  // Set before the host opens its dialog, so the flag already holds if the answer comes straight
  // back. It stays on until NothingIsChanged or the last reset step clears it.
  BackToMain = true;
  hostCall("mShowBackFromPreviewDailog", {}, "ERROR mShowBackFromPreviewDailog === ");
}

void SettingController::OnBackToMainMenu() { OnBackClick(); }

void SettingController::ShowTextPanel(std::string) {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  // One non-empty set is enough to open the editor, and both sets are then sent, the empty one
  // included. Only when both are empty does the host get the other message.
  if (ec->_myTextData_particle.data.empty() && ec->_myTextData_Title.data.empty()) {
    hostCall("NoEditableTextPanel", {""});
    return;
  }
  hostCall("EditInput",
           {toJson(EditableTextData{ec->_myTextData_particle, ec->_myTextData_Title})});
}

void SettingController::ChangefavouriteButtonSprite(std::string favourite) {
  // Look 0 is the plain button and look 1 the favourite one; any text that isFlagClear does not
  // accept selects look 1.
  std::size_t look = isFlagClear(favourite) ? 0 : 1;
  engine::UiImage* image = _FavTempButtonImage.get();
  if (!image) return;
  // The sprite list is filled in the scene and may be short; the button then keeps its present
  // picture.
  if (look < _FavTemplateSprite.size())
    image->sprite = _FavTemplateSprite[look];
  else
    engine::log::warning(engine::cat("Favourite button: no look ", look));
}

void SettingController::checkAndroidVersion(std::string version) {
  auto v = engine::parseInt(version);
  // Text that is not a number, a negative number and one above the limit are refused alike, and
  // neither the stored version nor the listeners see them.
  if (!v || *v < 0 || *v > engine::limits::kAndroidMaxVersion) {
    engine::log::error(engine::cat("checkAndroidVersion: '", version,
                                   "' is not a version from 0 to ",
                                   engine::limits::kAndroidMaxVersion));
    return;
  }
  // Stored before the notice is raised, so a listener that reads ShowToast finds the new version.
  // The notice goes out even when there is no ShowToast to store it in.
  if (auto* state = ShowToast::instance) state->androidVertion = static_cast<int>(*v);
  androidVersionStored.raise(static_cast<int>(*v));
}

void SettingController::OpenFrame() { hostCall("OpenFramePanel", {}); }
void SettingController::OpenStickers() { hostCall("OpenStickerPanel", {}); }
void SettingController::OnFavouriteClick() { hostCall("FavourtiteTemplateManager", {}); }

void SettingController::ShowBeatSettings() {
  if (engine::Object* panel = _BeatSettingsPanel.get()) panel->setActive(!panel->activeSelf());
}

void SettingController::OnLayerButtonClicked() {
  if (auto* layers = LayerManagement::instance) layers->OnLayerButtonClicked();
}

// ---- Background video: zoom and fit modes ----

void SettingController::VideoSizeChange(std::string value) {
  // The message carries one side of the picture; the other is derived from the base shape below.
  // Zero is accepted and shrinks the picture to nothing.
  auto v = engine::parseDouble(value);
  if (!v || *v < 0 || *v > engine::limits::kVideoSurfaceMaxSide) {
    engine::log::error(engine::cat("VideoSizeChange: '", value, "' is not a size from 0 to ",
                                   engine::limits::kVideoSurfaceMaxSide));
    return;
  }
  // Both base sides are checked because either may be the divisor, depending on
  // ZoomDependencyOnWidth.
  if (RawImageWidth <= 0 || RawImageHeight <= 0) {
    engine::log::error("VideoSizeChange: the video surface has no base size");
    return;
  }
  CurrentValue = static_cast<float>(*v);
  // With a base of 1920 by 1080, a value of 960 taken as the width gives 960 by 540; with the flag
  // off, a value of 540 taken as the height gives the same size.
  engine::Vec2 size =
      ZoomDependencyOnWidth
          ? engine::Vec2{CurrentValue, CurrentValue * RawImageHeight / RawImageWidth}
          : engine::Vec2{CurrentValue * RawImageWidth / RawImageHeight, CurrentValue};
  if (auto* surface = _VideoSurface.get()) surface->transform().setRectSize(size);
  // What the zoom shows: the fitted picture, which the export sizes from the same values.
  if (auto* video = SelectVideo::instance)
    if (auto* picture = video->_SetOriginal.get()) picture->transform().setRectSize(size);
  // The result goes to the export controller's fields, not to this class's fields of the same
  // names. Those remain the base shape: overwritten by a zoom to 0, they would make the check
  // above refuse the next zoom.
  if (auto* ec = ExportController::instance) {
    ec->RawImageWidth = size.x;
    ec->RawImageHeight = size.y;
  }
}

// The three buttons cycle; the one shown names the mode now applied. The modes themselves are
// the background video's, which sizes its pictures and keeps the mode for the export.
void SettingController::FitToScreen() {
  setActive(_FitToScreenbtn, false);
  setActive(_Fillbtn, true);
  if (auto* video = SelectVideo::instance) video->Fill("");
}

void SettingController::Fill() {
  setActive(_Fillbtn, false);
  setActive(_Stretchbtn, true);
  if (auto* video = SelectVideo::instance) video->Stretch("");
}

void SettingController::Stretch() {
  setActive(_Stretchbtn, false);
  setActive(_FitToScreenbtn, true);
  if (auto* video = SelectVideo::instance) video->FitToScreen("");
}

// ---- Beat and simulation sliders ----

void SettingController::RefreshBeatsSlider() { setSlider(Beats.get(), kDefaultBeats); }
void SettingController::RefreshSimulationSlider() {
  setSlider(Simmulation.get(), kDefaultSimulation);
}

// Puts back 10 beats and 15 for the simulation. Each slider is handled separately, so a missing
// one does not keep the other from being reset.
void SettingController::resetBeatAndSimulationSlider() {
  RefreshBeatsSlider();
  RefreshSimulationSlider();
}

}  // namespace orvel
