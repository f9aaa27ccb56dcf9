#include "orvel/preview/SettingController.h"

#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/SceneManager.h"
#include "engine/media/AudioSource.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Sprite.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/media/SelectMusic.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

SettingController* SettingController::instance = nullptr;

void SettingController::reflect(engine::TypeBuilder<SettingController>& t) {
  t.field("_MyLoadingPanel", &SettingController::_MyLoadingPanel)
      .field("ReplayButton_MainPreview", &SettingController::ReplayButton_MainPreview)
      .field("ReplayButton_Second", &SettingController::ReplayButton_Second)
      .field("ReplayButton_Third", &SettingController::ReplayButton_Third)
      .field("Beats", &SettingController::Beats)
      .field("Simmulation", &SettingController::Simmulation)
      .field("_SettingButton", &SettingController::_SettingButton)
      .field("_BackButton", &SettingController::_BackButton)
      .field("_FavouriteButton", &SettingController::_FavouriteButton)
      .field("VideoStory", &SettingController::VideoStory)
      .field("FullScreenView", &SettingController::FullScreenView)
      .field("videoTimeBarSlider", &SettingController::videoTimeBarSlider)
      .field("Inrto_Favorite_Particles", &SettingController::Inrto_Favorite_Particles)
      .field("_LayerButton", &SettingController::_LayerButton)
      .field("_VideoPositionBtnParent", &SettingController::_VideoPositionBtnParent)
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
  t.method("OnReplayClick", &SettingController::OnReplayClick)
      .method("SaveVideo", &SettingController::SaveVideo)
      .method("OnSelectQuality", &SettingController::OnSelectQuality)
      .method("ChangeCanvas", &SettingController::ChangeCanvas)
      .method("NothingIsChanged", &SettingController::NothingIsChanged)
      .method("OnSettingButtonClick", &SettingController::OnSettingButtonClick)
      .method("ShowTextPanel", &SettingController::ShowTextPanel)
      .method("OnBackClick", &SettingController::OnBackClick)
      .method("checkAndroidVersion", &SettingController::checkAndroidVersion);
}

void SettingController::awake() {
  instance = this;
  auto* prefs = engine::Preferences::current();
  if (prefs && prefs->getInt("GoToMain", 0) == 1) {
    engine::guarded("Preference write failed: ", [prefs] { prefs->setInt("GoToMain", 0); });
    hostCall("LuanchApp", {});
  }
}

void SettingController::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SettingController::start() {
  if (auto* ec = ExportController::instance) {
    ec->_beatsValue = std::fabs(getFloatField(Beats.get(), "value", 0));
    ec->_sumulationValue = getFloatField(Simmulation.get(), "value", 0);
    ec->VideoQuality = 720;
  }
  if (auto* state = ShowToast::instance; state && state->isGotoPlayer) {
    state->isGotoPlayer = false;
    hostCall("LoadVideo", {});
  }
  CleanMomory();
}

void SettingController::showReplayButtons(bool on) {
  setActive(ReplayButton_MainPreview, on);
  setActive(ReplayButton_Second, on);
  setActive(ReplayButton_Third, on);
}

void SettingController::update() {
  ShowToast* state = ShowToast::instance;
  ExportController* ec = ExportController::instance;
  bool special = (state && (state->isPhotoSlideshow || state->isDripSlideshow)) ||
                 (ec && (ec->_IsFastTransition || ec->IsSelectedVideo));
  auto& clock = world()->clock();
  if (!special) {
    TemplateLoader* loader = TemplateLoader::instance;
    if (loader && loader->IsDataLoading) {
      clock.setTimeScale(1);
    } else {
      engine::AudioSource* player = SelectMusic::songPlayer();
      bool playing = player && player->isPlaying();
      showReplayButtons(!playing);
      clock.setTimeScale(playing ? 1 : 0);
      _IsPaused = !playing;
    }
  }
  if (ec && ec->IsSelectedVideo && isThemeComplate) {
    setActive(ReplayButton_MainPreview, true);
    if (ec->isStorageSound)
      if (auto* p = SelectMusic::songPlayer()) p->stop();
    clock.setTimeScale(0);
  }
}

void SettingController::OnReplayClick() {
  isThemeComplate = false;
  ExportController* ec = ExportController::instance;
  world()->clock().setTimeScale(1);
  if (auto* music = SelectMusic::instance) music->PlaySound();
  if (auto* bar = SeekbarManager::instance; bar && ec) bar->StartSeekBaars(ec->endTime - ec->startTime);
}

void SettingController::pauseToggle(engine::Object* replayButton) {
  auto& clock = world()->clock();
  engine::AudioSource* player = SelectMusic::songPlayer();
  if (clock.timeScale() != 0) {
    if (replayButton) replayButton->setActive(true);
    clock.setTimeScale(0);
    if (player) player->pause();
    if (auto* music = SelectMusic::instance) music->isSoundPlaying = false;
    return;
  }
  if (isThemeComplate) {
    OnReplayClick();
    return;
  }
  if (replayButton) replayButton->setActive(false);
  clock.setTimeScale(1);
  if (player) {
    if (player->isPaused())
      player->unPause();
    else
      player->play();
  }
  // The cut watch resumes with the song: left off, a resumed song would play past its cut end
  // and keep the finished preview running.
  if (auto* music = SelectMusic::instance) music->isSoundPlaying = true;
}

void SettingController::currentThemeType(std::string kind) {
  Themetype = kind;
  hostCall("currentThemeType", {kind});
}

void SettingController::SaveVideo() { hostCall("ExportVideo", {Themetype}); }

void SettingController::OnSelectQuality(std::string quality) {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  ec->IsExport = true;
  if (quality != "360" && quality != "480" && quality != "720") return;
  ec->VideoQuality = std::stoi(quality);
  world()->clock().setTimeScale(1);
  ShowToast* state = ShowToast::instance;
  if (state && state->SDCardorDefalt == "0") {
    engine::AudioSource* player = SelectMusic::songPlayer();
    std::string name = player && player->clip ? player->clip->name() : std::string();
    state->AudioPath = name + ".mp3";
  }
  if (auto* scenes = engine::SceneManager::current()) scenes->loadScene("_ExportScene");
}

void SettingController::ChangeCanvas(std::string code) {
  ExportController* ec = ExportController::instance;
  TemplateLoader* loader = TemplateLoader::instance;
  if (!ec || !loader || code == ec->CurrentSize) return;
  UserData copy = loader->_UserData;
  copy.CurrentSize = code;
  loader->_UserData = copy;
  loader->IsCanvasChange = true;
  loader->IsDataLoading = true;
  setActive(_MyLoadingPanel, true);
  loader->LoadWholeData(toJson(copy));
}

void SettingController::NothingIsChanged(std::string) {
  BackToMain = false;
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
  setActive(_MyLoadingPanel, false);
}

void SettingController::OnSettingButtonClick(std::string) { BackToMain = true; }

void SettingController::OnBackClick() {
  BackToMain = true;
  hostCall("mShowBackFromPreviewDailog", {}, "ERROR mShowBackFromPreviewDailog === ");
}

void SettingController::ShowTextPanel(std::string) {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  if (ec->_myTextData_particle.data.empty() && ec->_myTextData_Title.data.empty()) {
    hostCall("NoEditableTextPanel", {""});
    return;
  }
  hostCall("EditInput", {toJson(EditableTextData{ec->_myTextData_particle, ec->_myTextData_Title})});
}

void SettingController::checkAndroidVersion(std::string version) {
  if (auto* state = ShowToast::instance)
    if (auto v = engine::parseInt(version)) state->androidVertion = static_cast<int>(*v);
}

}  // namespace orvel
