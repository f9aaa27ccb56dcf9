#include "orvel/preview/TemplateLoader.h"
#include "orvel/core/Aspect.h"

#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureRequest.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/BeatApplier.h"
#include "orvel/preview/LayerManagement.h"
#include "orvel/preview/ParticleTexts.h"
#include "orvel/preview/PhotoRequest.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

TemplateLoader* TemplateLoader::instance = nullptr;

namespace {

// A template may run a song of at most this long; a longer cut is shortened to it.
constexpr double kMaxTemplateSongSeconds = 30.0;

void showSideControls(bool filter) {
  SetResolution* layout = SetResolution::instance;
  if (!layout) return;
  auto set = [](std::vector<engine::Ref<engine::Object>>& list, std::size_t i, bool on) {
    if (i < list.size())
      if (auto* o = list[i].get()) o->setActive(on);
  };
  set(layout->_RightSideObject, 0, filter);
  set(layout->_RightSideObject, 5, filter);
  set(layout->_LeftSideObject, 0, filter);
  set(layout->_LeftSideObject, 2, filter);
  set(layout->_LeftSideObject, 1, false);
}

void releaseKeeping(std::shared_ptr<engine::Bundle>& b) {
  releaseBundle(b, BundleRelease::KeepObjects);
}
void releaseAll(std::shared_ptr<engine::Bundle>& b) { releaseBundle(b, BundleRelease::Everything); }

}  // namespace

void TemplateLoader::reflect(engine::TypeBuilder<TemplateLoader>& t) {
  t.field("ParticleParent", &TemplateLoader::ParticleParent)
      .field("DefaultParticle", &TemplateLoader::DefaultParticle)
      .field("LayerObject", &TemplateLoader::LayerObject)
      .field("Console", &TemplateLoader::Console)
      .field("_VideoContainer", &TemplateLoader::_VideoContainer)
      .field("_SingleImageContainer", &TemplateLoader::_SingleImageContainer)
      .field("_MultipleImageContainer", &TemplateLoader::_MultipleImageContainer)
      .field("VideoButton", &TemplateLoader::VideoButton)
      .field("VideoEffectParent", &TemplateLoader::VideoEffectParent)
      .field("VideoEffectDefault", &TemplateLoader::VideoEffectDefault)
      .field("SingleImageTemplateParent", &TemplateLoader::SingleImageTemplateParent)
      .field("MultipleImageTemplateParent", &TemplateLoader::MultipleImageTemplateParent)
      .field("_MyLoadingPanel", &TemplateLoader::_MyLoadingPanel)
      .field("templetePreviewLoadingPanel", &TemplateLoader::templetePreviewLoadingPanel)
      .field("FullScreenView", &TemplateLoader::FullScreenView);
  t.method("LoadWholeData", &TemplateLoader::LoadWholeData)
      .method("BackToHome", &TemplateLoader::BackToHome)
      .method("LoadParticle", &TemplateLoader::LoadParticle)
      .method("DestroyParticle", &TemplateLoader::DestroyParticle)
      .method("LoadVideoEffect", &TemplateLoader::LoadVideoEffect)
      .method("RemoveVideoEffect", &TemplateLoader::RemoveVideoEffect)
      .method("ActivateLoadingPanel", &TemplateLoader::ActivateLoadingPanel)
      .method("DeactivateLoadingPanel", &TemplateLoader::DeactivateLoadingPanel)
      .method("FullScreenVideoEditor", &TemplateLoader::FullScreenVideoEditor)
      .method("pauseAndPlayPreview", &TemplateLoader::pauseAndPlayPreview)
      .method("RestartTransactionInPrafab", &TemplateLoader::RestartTransactionInPrafab)
      .method("ChangeImages", &TemplateLoader::ChangeImages)
      .method("ChangeImageTemplate", &TemplateLoader::ChangeImageTemplate)
      .method("ChangeTemplate", &TemplateLoader::ChangeTemplate)
      .method("changeTransitionParticle", &TemplateLoader::changeTransitionParticle)
      .method("LoadFasttransitionWithImage", &TemplateLoader::LoadFasttransitionWithImage)
      .method("WithImage_withoutImage", &TemplateLoader::WithImage_withoutImage)
      .method("defaultTransitionImage", &TemplateLoader::defaultTransitionImage)
      .method("ResetTransitionImage", &TemplateLoader::ResetTransitionImage)
      .method("ResetTemplateImages", &TemplateLoader::ResetTemplateImages)
      .method("resetPhotoStoryImages", &TemplateLoader::resetPhotoStoryImages)
      .method("ResetDripImages", &TemplateLoader::ResetDripImages)
      .method("LoadMultiplePhotoWithBundle", &TemplateLoader::LoadMultiplePhotoWithBundle)
      .method("LoadSinglePhotoWithBundle", &TemplateLoader::LoadSinglePhotoWithBundle);
}

void TemplateLoader::awake() {
  instance = this;
  resetSteps_[0] = ResetStep(ResetStage::Templates, "templates", [this] { resetTemplates(); });
  resetSteps_[1] =
      ResetStep(ResetStage::BackToMain, "back to main", [this] { resetAfterGoingHome(); });
}

void TemplateLoader::onDestroy() {
  if (instance == this) instance = nullptr;
}

void TemplateLoader::DisableFooter() { hostCall("DisableFooter", {""}, ""); }

void TemplateLoader::EnableFooter() { engine::log::info("EnableFooter"); }

void TemplateLoader::showLoadingPanels(bool on) {
  engine::Object* panel = _MyLoadingPanel.get();
  if (!panel)
    if (auto* s = SettingController::instance) panel = s->_MyLoadingPanel.get();
  if (panel) panel->setActive(on);
  engine::Object* preview = templetePreviewLoadingPanel.get();
  if (!preview)
    if (auto* m = TempletePreviewManager::instance) preview = m->templetePreviewLoadingPanel.get();
  if (preview) preview->setActive(on);
}

void TemplateLoader::stopLoadRoutines() {
  // A new template supersedes the load still running: its steps must not finish into the new
  // composition.
  for (const char* name :
       {"songStep", "photoOrVideoStep", "particleStep", "bundleRoutine", "announceLoaded"})
    stopRoutine(name);
  stopPhotoRoutines();
}

void TemplateLoader::stopPhotoRoutines() {
  for (const char* name : {"singleTemplateRoutine", "singlePhotoRoutine", "multipleTemplateRoutine",
                           "photoChain", "photoWaiter"})
    stopRoutine(name);
}

// ---- The template message ----

void TemplateLoader::LoadWholeData(std::string record) {
  ExportController* ec = ExportController::instance;
  if (IsCanvasChange && ec) {
    engine::guarded("ERROR TO GET OLD TEXT : ", [&] {
      jSOn = toJson(EditableTextData{ec->_myTextData_particle, ec->_myTextData_Title});
    });
  }
  std::string error;
  auto parsed = parseUserData(record, &error);
  if (!parsed) {
    engine::log::error(engine::cat("Template record refused: ", error));
    return;
  }
  stopLoadRoutines();
  engine::guarded("", [&] { reset(); });
  if (isDataLoad) return;
  isDataLoad = true;

  IsDataLoading = true;
  if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  showLoadingPanels(true);
  DisableFooter();
  if (auto* p = SelectMusic::songPlayer()) p->setLoop(false);
  if (ec) ec->isStorageSound = false;
  // The template song player carries the analysis from now on (the slideshow player, when a
  // slideshow was shown, gives it up).
  if (auto* p = SelectMusic::songPlayer())
    switchSpectrumAnalysis(nullptr, &p->object(), "templater load Spectrolizer class ex :");

  _UserData = *parsed;
  // The record was checked on parsing: its aspect code is one of the known ones.
  if (ec) ec->CurrentSize = parseAspect(_UserData.CurrentSize).value_or(Aspect::Portrait);
  auto& clock = world()->clock();
  clock.setTimeScale(1);
  showSideControls(!_UserData.FilterBundlePath.empty());
  bool layer = isFlagSet(_UserData.IsUserPlusModual);
  if (auto* layers = LayerManagement::instance) layers->EnableLayer();
  setActive(LayerObject, layer);
  if (auto* s = SettingController::instance) setActive(s->_LayerButton, layer);

  if (ec) {
    ec->_IsBundle = true;
    releaseKeeping(ec->_currentParticleAssetBundle);
  }
  if (auto* s = SettingController::instance) setActive(s->VideoStory, false);
  if (auto* m = SelectMusic::instance) m->isSoundLoaded = false;
  isImagesOrVideoLoadedComplete = false;

  startRoutine("songStep", songStep());
  startRoutine("photoOrVideoStep", photoOrVideoStep());
  const bool particle = !_UserData.ParticleBundlePath.empty() && !_UserData.PrefabName.empty();
  if (!particle) {
    if (ec) ec->IsParticleRemove = true;
  } else {
    if (ec) ec->IsParticleRemove = false;
    startRoutine("particleStep", particleStep());
  }
  particleStepDone_ = false;
  startRoutine("announceLoaded", announceLoaded(particle));
}

engine::Routine TemplateLoader::announceLoaded(bool particle) {
  // A video effect asked for with the template counts as one of its steps.
  while (!isImagesOrVideoLoadedComplete || (particle && !particleStepDone_) || effectLoading_)
    co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  const float cut = ec ? std::max(0.0f, ec->endTime - ec->startTime) : 0.0f;
  hostCall("TemplateLoaded",
           {engine::cat(ec && ec->IsSelectedVideo ? SelectVideo::recordedSeconds() : cut)});
}

// ---- The reset ----

void TemplateLoader::BackToHome(std::string) {
  stopLoadRoutines();
  reset();
}

void TemplateLoader::reset() {
  runResetSteps();
  CleanMomory();
}

void TemplateLoader::resetTemplates() {
  ExportController* ec = ExportController::instance;
  isDataLoad = false;
  setActive(LayerObject, false);
  _UserData.SongPath.clear();
  _UserData.AudioStartTime.clear();
  _UserData.AudioEndTime.clear();
  showLoadingPanels(true);
  IsDataLoading = true;
  world()->clock().setTimeScale(1);
  multipleImagesData.ImagesPath.clear();
  DestroyParticle("");
  engine::guarded("", [&] {
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
    if (auto* o = CurrentSingleImageTemplate.get()) world()->destroy(o);
  });
  // An aspect change keeps the texts the user typed for the template that comes back.
  if (ec && !IsCanvasChange) ec->_myTextData_particle = TextData{};
}

void TemplateLoader::resetAfterGoingHome() {
  SettingController* settings = SettingController::instance;
  if (!settings || !settings->BackToMain) return;
  if (SetResolution* layout = SetResolution::instance) {
    if (auto* panel = _MyLoadingPanel.get())
      panel->transform().setRectSize({layout->PortraitViewX, layout->PortraitViewY});
    if (auto* back = layout->_PreviewBack.get())
      back->transform().setRectSize({layout->_PreviewCanvasX, layout->PortraitViewY});
  }
  setActive(FullScreenView, false);
  if (auto* surface = settings->_VideoSurface.get()) {
    auto& t = surface->transform();
    t.setLocalPosition({0, 0, 0});
    t.setRectSize({720, 1280});
    t.setLocalRotation({});
    t.setLocalScale({1.02f, 1.02f, 1.02f});
  }
  engine::guarded("ERROR : ", [&] { RemoveVideoEffect(""); });
}

// ---- The song step ----

engine::Routine TemplateLoader::songStep() {
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  SelectMusic* music = SelectMusic::instance;
  auto useBuiltIn = [&] {
    if (ec) {
      ec->isStorageSound = false;
      ec->AudioPath.clear();
      // The built-in song plays whole: its cut is the clip, not whatever the last song had.
      ec->startTime = 0;
      ec->endTime = music && music->_myClipDefault
                        ? static_cast<float>(music->_myClipDefault->lengthSeconds())
                        : 0;
    }
    if (auto* state = ShowToast::instance) {
      state->AudioPath.clear();
      state->SDCardorDefalt = "0";
    }
    if (music) music->isSoundLoaded = true;
  };
  if (_UserData.SongPath.empty()) {
    useBuiltIn();
    co_return;
  }
  auto s = engine::parseDouble(_UserData.AudioStartTime);
  auto e = engine::parseDouble(_UserData.AudioEndTime);
  if (!s || !e) {
    // A cut that is not a number would leave the song unloaded and the next step waiting for
    // ever: the song counts as failed and the built-in one plays.
    engine::log::error(engine::cat("Song cut '", _UserData.AudioStartTime, "' to '",
                                   _UserData.AudioEndTime,
                                   "' is not a number: playing the built-in song"));
    useBuiltIn();
    co_return;
  }
  double end = (*e - *s < kMaxTemplateSongSeconds) ? *e : *s + kMaxTemplateSongSeconds;
  engine::guarded("", [&] {
    if (!music) throw std::runtime_error("no song component");
    music->LoadMySound(engine::cat(_UserData.SongPath, "?", *s, "?", end),
                       !isFlagClear(_UserData.IsVideo));
    if (ec) ec->isStorageSound = true;
  });
}

// ---- Photos or video ----

engine::Routine TemplateLoader::photoOrVideoStep() {
  while (!(SelectMusic::instance && SelectMusic::instance->isSoundLoaded))
    co_await engine::nextFrame();
  DisableFooter();
  ExportController* ec = ExportController::instance;
  if (isFlagClear(_UserData.IsVideo)) {
    setActive(_VideoContainer, false);
    setActive(VideoEffectParent, false);
    setActive(_SingleImageContainer, true);
    setActive(_MultipleImageContainer, true);
    const std::vector<std::string>& paths = _UserData.imagesPath;
    if (!paths.empty()) {
      engine::guarded("ERROR LoadSinglePhotoWithBundle === ", [&] {
        if (paths.size() == 1 && isFlagSet(_UserData.IsUserPlusModual)) {
          LoadSinglePhotoWithBundle(engine::cat(paths[0], "?", _UserData.FilterBundlePath, "?",
                                                _UserData.FilterPrefabName));
          return;
        }
        for (const std::string& path : paths) multipleImagesData.ImagesPath.push_back(path);
        multipleImagesData.TransitionBundlePath = _UserData.TransitionBundlePath;
        multipleImagesData.TransitionPrefabName = _UserData.TransitionPrefabName;
        LoadMultiplePhotoWithBundle(toJson(multipleImagesData));
      });
      co_return;
    }
    // No photos (a particle-only template): the composition is in place already.
    playTemplateSong();
    IsDataLoading = false;
    if (auto* bar = SeekbarManager::instance; bar && ec)
      bar->StartSeekBaars(ec->endTime - ec->startTime);
    isImagesOrVideoLoadedComplete = true;
    showLoadingPanels(false);
    CleanMomory();
  } else if (isFlagSet(_UserData.IsVideo)) {
    if (auto* s = SettingController::instance)
      s->MaxZoom = static_cast<float>(aspectInfo(currentAspect()).height);
    hostCall("CroppingSizeIs", {_UserData.CurrentSize}, "ERROR ");
    setActive(_VideoContainer, true);
    setActive(VideoEffectParent, true);
    setActive(_SingleImageContainer, false);
    setActive(_MultipleImageContainer, false);
    if (auto* s = SettingController::instance) {
      setActive(s->_VideoPositionBtnParent, true);
      setActive(s->_SettingButton, true);
      setActive(s->_LayerButton, true);
    }
    pointEffectAtVideoTexture(CurrentVideoEffect ? CurrentVideoEffect.get()
                                                 : VideoEffectDefault.get());
    engine::guarded("ERROR LoadVideoProcess === ", [&] {
      SelectVideo* video = SelectVideo::instance;
      if (!video) throw std::runtime_error("no background video component");
      video->LoadVideoProcess(engine::cat(_UserData.VideoPath, "?", _UserData.videoStartPosition,
                                          "?", _UserData.videoEndPosition),
                              false);
    });
  }
}

// ---- The particle template ----

engine::Routine TemplateLoader::particleStep() {
  while (!isImagesOrVideoLoadedComplete) co_await engine::nextFrame();
  startRoutine("bundleRoutine",
               bundleRoutine(_UserData.ParticleBundlePath, _UserData.PrefabName, false));
}

engine::Routine TemplateLoader::bundleRoutine(std::string path, std::string name,
                                              bool particleOnly) {
  ExportController* ec = ExportController::instance;
  SettingController* settings = SettingController::instance;
  std::error_code err;
  if (!std::filesystem::exists(path, err))
    engine::log::error(
        engine::cat("TEMPLATE LOADER Particle Asset Bundle Not Exists On Path === ", path));
  // Only a particle that came replaces the previous one, its bundle and its names: until then
  // the export and an aspect change still rebuild the one on screen.
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = world()->find("ParticleSystem");
  request.activate = false;
  request.aspect = currentAspect();
  PlacementSlot slot;
  if (settings)
    slot = {&settings->_CurrentParticle, &settings->_CurrentLoadedAssetBundle,
            BundleRelease::Everything};
  Placement placement;
  engine::Routine place = placeTemplate(world(), request, slot, &placement);
  co_await place;
  const bool placed = placement.placed();
  if (placed) {
    if (ec) {
      ec->_IsBundle = true;
      ec->_particleObjectName = name;
      ec->_currentParticleAssetBundle = placement.bundle;
      ec->IsParticleRemove = false;
    }
    _UserData.ParticleBundlePath = path;
    _UserData.PrefabName = name;
    engine::guarded("Particle set-up failed: ", [&] { setUpParticle(*placement.instance); });
  } else {
    if (placement.failure == Placement::Failure::Open)
      engine::log::error("TEMPLATE LOADER Bundle file loaded from storage but cannot generate.");
    reportLoadFailure("particle", path, placement.error);
  }
  // A template whose particle did not come plays without one, and so does its export.
  if (!placed && !particleOnly && ec) ec->IsParticleRemove = true;
  if (!particleOnly) particleStepDone_ = true;
  if (particleOnly) {
    // Whether or not the new particle came: the loading panel closes and the composition plays
    // on (with the previous particle when the new one could not be loaded).
    showLoadingPanels(false);
    if (!placed) hostCall("EnableFooter", {""});
    if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
    if (auto* music = SelectMusic::instance) music->PlaySound();
    if (ec && ec->_IsMultiTransaction) RestartTransactionInPrafab();
    if (settings && ec && ec->IsSelectedVideo) settings->OnReplayClick();
    if (auto* bar = SeekbarManager::instance; bar && ec)
      bar->StartSeekBaars(ec->endTime - ec->startTime);
  }
}

void TemplateLoader::setUpParticle(engine::Object& instance) {
  ExportController* ec = ExportController::instance;
  auto* data = instance.getComponent<ParticleData>();
  if (!data) return;
  startRoutine("BeatSetting", applyBeatSettingsSoon(data));
  if (ec) {
    ec->_myTextData_particle = TextData{};
    for (auto& slot : data->EditableText)
      ec->_myTextData_particle.data.push_back(slot._PlaceHolder);
  }
  if (IsCanvasChange) {
    // An aspect change: the texts the user had typed, saved before the reset, come back.
    engine::guarded("ERROR TO SET TEXT : ", [&] {
      std::string error;
      auto saved = parseEditableTextData(jSOn, &error);
      if (!saved) throw std::runtime_error(error);
      applyParticleTexts(saved->_myTextData_particle);
    });
    IsCanvasChange = false;
  }
  // Landscape ("3") has its own textures but no template variant: the cameras and the preview
  // take the landscape textures and the variants stay as the template made them.
  const Aspect aspect = currentAspect();
  if (Projector* p = Projector::instance)
    if (auto texture = p->textureFor(aspect))
      for (auto& cam : data->_Cameras)
        if (auto* c = cam.get()) c->targetTexture = texture;
  if (auto* pm = PreviewManager::instance) pm->PreviewLoader(aspect);
}

// ---- Particle swap and removal ----

void TemplateLoader::LoadParticle(std::string bundleAndName) {
  DisableFooter();
  world()->clock().setTimeScale(1);
  auto parts = engine::split(bundleAndName, '?');
  if (parts.size() < 2) parts.resize(2);
  // The previous particle's bundle, names and record stay until the new one is placed.
  startRoutine("bundleRoutine", bundleRoutine(parts[0], parts[1], true));
  if (auto* s = SettingController::instance) setActive(s->Inrto_Favorite_Particles, true);
}

void TemplateLoader::DestroyParticle(std::string) {
  ExportController* ec = ExportController::instance;
  if (ec) ec->_myTextData_particle = TextData{};
  engine::guarded("", [&] {
    if (ec) releaseKeeping(ec->_currentParticleAssetBundle);
    if (auto* s = SettingController::instance)
      if (auto* old = s->_CurrentParticle.get()) world()->destroy(old);
  });
  if (ec) ec->IsParticleRemove = true;
}

// ---- Video effects ----

void TemplateLoader::pointEffectAtVideoTexture(engine::Object* effect) {
  Projector* p = Projector::instance;
  ExportController* ec = ExportController::instance;
  if (!effect || !p || !ec) return;
  auto texture = p->videoTextureFor(ec->CurrentSize);
  if (auto* cam = effect->getComponentInChildren<engine::Camera>(true))
    cam->targetTexture = texture;
  if (auto* raw = effect->getComponentInChildren<engine::UiRawImage>(true))
    raw->renderTexture = texture;
}

void TemplateLoader::LoadVideoEffect(std::string bundleAndName) {
  auto parts = engine::split(bundleAndName, '?');
  if (parts.size() < 2) parts.resize(2);
  SettingController* settings = SettingController::instance;
  if (settings && settings->isThemeComplate) settings->OnReplayClick();
  if (auto* ec = ExportController::instance)
    engine::guarded("ERROR : ", [&] { releaseAll(ec->VideoeffectAssetbundle); });
  setActive(VideoEffectDefault, false);
  effectLoading_ = true;
  startRoutine("effectRoutine", effectRoutine(parts[0], parts[1]));
}

engine::Routine TemplateLoader::effectRoutine(std::string path, std::string name) {
  ExportController* ec = ExportController::instance;
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = VideoEffectParent.get();
  PlacementSlot slot{&CurrentVideoEffect, ec ? &ec->VideoeffectAssetbundle : nullptr};
  Placement placement;
  engine::Routine place = placeTemplate(world(), request, slot, &placement);
  co_await place;
  if (placement.placed()) {
    if (ec) ec->VideoEffect = placement.object;
    pointEffectAtVideoTexture(placement.instance);
  } else {
    // The effect that was on screen goes too: the default one shows instead.
    engine::guarded("ERROR : ", [&] {
      if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
    });
    engine::log::error(
        placement.failure == Placement::Failure::Open
            ? engine::cat("Video effect bundle not loaded: ", placement.error)
            : engine::cat("Video effect '", name, "' not loaded: ", placement.detail));
    reportLoadFailure(
        "video effect", path,
        placement.failure == Placement::Failure::Open
            ? placement.error
            : engine::cat("template object '", name, "' not loaded: ", placement.detail));
    setActive(VideoEffectDefault, true);
  }
  effectLoading_ = false;
  showLoadingPanels(false);
}

void TemplateLoader::RemoveVideoEffect(std::string) {
  setActive(VideoEffectDefault, true);
  if (auto* ec = ExportController::instance)
    engine::guarded("ERROR : ", [&] { releaseAll(ec->VideoeffectAssetbundle); });
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  pointEffectAtVideoTexture(VideoEffectDefault.get());
}

// ---- Loading panels and the full-screen view ----

void TemplateLoader::ActivateLoadingPanel(std::string) {
  showLoadingPanels(true);
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
}

void TemplateLoader::DeactivateLoadingPanel(std::string) {
  showLoadingPanels(false);
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
}

void TemplateLoader::FullScreenVideoEditor(std::string) {
  SetResolution* layout = SetResolution::instance;
  if (layout)
    if (auto* panel = _MyLoadingPanel.get())
      panel->transform().setRectSize({layout->fullportraitViewX, layout->fullportraitViewY});
  setActive(FullScreenView, true);
}

// ---- Photos in single-image (filter) and multiple-image (transition) templates ----

namespace {

engine::UiImage* asImage(const engine::Ref<engine::Component>& ref) {
  auto* image = dynamic_cast<engine::UiImage*>(ref.get());
  if (!image && ref.get()) throw std::runtime_error("a photo slot is not an image");
  return image;
}

void logFileExists(const char* what, const std::string& path) {
  std::error_code err;
  bool exists = std::filesystem::exists(path, err);
  engine::log::info(engine::cat(what, exists ? " exists: " : " does not exist: ", path));
}

// Field i of a '?'-joined argument, "" when absent.
std::string field(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : "";
}

void setButtonSprite(const engine::Ref<engine::Object>& button,
                     const std::shared_ptr<engine::Sprite>& sprite) {
  if (engine::Object* o = button.get())
    if (auto* image = o->getComponent<engine::UiImage>()) image->sprite = sprite;
}

}  // namespace

std::vector<float> TemplateLoader::transactionList(std::size_t photos) {
  float length = SelectMusic::instance ? SelectMusic::instance->_ClipLength : 0;
  auto n = static_cast<float>(photos);
  return {n, length, photos ? length / n : 0};
}

void TemplateLoader::padPhotos(std::vector<std::shared_ptr<engine::Sprite>>& photos) {
  if (photos.empty() || photos.size() >= kMinTransitionPhotos) return;
  for (std::size_t i = 0; photos.size() < kMinTransitionPhotos; ++i) photos.push_back(photos[i]);
}

void TemplateLoader::playTemplateSong() {
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
  if (auto* music = SelectMusic::instance) music->PlaySound();
}

void TemplateLoader::endFailedPhotoLoad(const std::string& why) {
  engine::log::error(why);
  // The photo routines of this load wait for a template that will not come.
  for (const char* name : {"singlePhotoRoutine", "photoChain", "photoWaiter"}) stopRoutine(name);
  TransitionLoading = false;
  showLoadingPanels(false);
  hostCall("EnableFooter", {""});
  playTemplateSong();
  IsDataLoading = false;
  ExportController* ec = ExportController::instance;
  if (auto* bar = SeekbarManager::instance; bar && ec)
    bar->StartSeekBaars(ec->endTime - ec->startTime);
  isImagesOrVideoLoadedComplete = true;
}

engine::Routine TemplateLoader::loadPhoto(std::string path, std::shared_ptr<engine::Sprite>* out) {
  logFileExists("Photo", path);
  // An unreadable photo gives no sprite: its slot keeps drawing as an image without one.
  engine::Routine read = requestPhoto(path, out);
  co_await read;
}

// ---- Single image ----

void TemplateLoader::LoadSinglePhotoWithBundle(std::string fields) {
  auto parts = engine::split(fields, '?');
  ExportController* ec = ExportController::instance;
  if (ec) ec->_IsMultiTransaction = false;
  setActive(MultipleImageTemplateParent, false);
  setActive(SingleImageTemplateParent, true);
  ISLoadingTemplate = false;
  engine::guarded("", [&] {
    if (ec) {
      releaseKeeping(ec->_CurrentTransitionBundle);
      releaseKeeping(ec->_CurrentFilterBundle);
      releaseKeeping(ec->_CurrentFastTransitionBundle);
    }
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
  });
  stopPhotoRoutines();
  startRoutine("singleTemplateRoutine",
               singleTemplateRoutine(field(parts, 1), field(parts, 2), false));
  startRoutine("singlePhotoRoutine", singlePhotoRoutine(field(parts, 0)));
}

engine::Routine TemplateLoader::singleTemplateRoutine(std::string path, std::string name,
                                                      bool applyPhoto) {
  ExportController* ec = ExportController::instance;
  logFileExists("Filter bundle", path);
  if (ec) ec->_CurrentFilterBundlePath = path;
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = SingleImageTemplateParent.get();
  request.activate = false;
  request.aspect = currentAspect();
  Placement placement;
  engine::Routine place =
      placeTemplate(world(), request,
                    {&CurrentSingleImageTemplate, &CurrentSingleImageTemplateBundle}, &placement);
  co_await place;
  if (!placement.placed()) {
    reportLoadFailure("filter", path, placement.error);
    endFailedPhotoLoad(
        placement.failure == Placement::Failure::Open
            ? engine::cat("Filter bundle cannot be opened: ", placement.detail)
            : engine::cat("Filter template '", name, "' not loaded: ", placement.detail));
    co_return;
  }
  if (ec) {
    ec->_CurrentFilterBundle = placement.bundle;
    ec->_CurrentFilterPrefabName = name;
    ec->_CurrentThemePrefab = placement.object;
  }
  // The beat slider reaches the templates the settings name.
  if (auto* settings = SettingController::instance) settings->_CurrentTheme = placement.instance;
  // The main camera draws the photo template: it goes to the aspect's preview texture now, not
  // only once a particle template comes (a template may have none).
  if (auto* pm = PreviewManager::instance; pm && ec) pm->PreviewLoader(ec->CurrentSize);
  ISLoadingTemplate = true;
  if (applyPhoto) {
    std::shared_ptr<engine::Sprite> photo;
    if (ec) photo = ec->_UserImage;
    engine::Routine apply = applySinglePhoto(photo);
    co_await apply;
  }
  TransitionLoading = false;
  CleanMomory();
}

engine::Routine TemplateLoader::singlePhotoRoutine(std::string path) {
  while (!ISLoadingTemplate) co_await engine::nextFrame();
  DisableFooter();
  std::shared_ptr<engine::Sprite> photo;
  engine::Routine read = loadPhoto(path, &photo);
  co_await read;
  if (!photo) engine::log::error("Image Loading Failed");
  engine::Routine apply = applySinglePhoto(photo);
  co_await apply;
}

engine::Routine TemplateLoader::applySinglePhoto(std::shared_ptr<engine::Sprite> photo) {
  showLoadingPanels(true);
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (ec) ec->_UserImage = photo;
  const Aspect aspect = currentAspect();
  engine::Object* instance = CurrentSingleImageTemplate.get();
  auto* data = instance ? instance->getComponent<FilterData>() : nullptr;
  const char* failure =
      byTemplateAspect(aspect, "Failed To Set Image In Portrait",
                       "Failed To Set Image In InstaPortrait", "Failed To Set Image In Square");
  if (failure) {
    try {
      if (!data) throw std::runtime_error("no single-image template in place");
      for (UserImageList& list : *data->imageLists(aspect))
        for (auto& ref : list._Images)
          if (auto* image = asImage(ref)) image->sprite = photo;
    } catch (const std::exception& e) {
      engine::log::error(engine::cat(failure, " ", e.what()));
      if (auto* console = Console.get())
        setText(console, engine::cat("==============", getText(console), e.what()));
    }
  }
  playTemplateSong();
  IsDataLoading = false;
  if (auto* bar = SeekbarManager::instance; bar && ec)
    bar->StartSeekBaars(ec->endTime - ec->startTime);
  isImagesOrVideoLoadedComplete = true;
  showLoadingPanels(false);
  CleanMomory();
}

// ---- Multiple images ----

void TemplateLoader::LoadMultiplePhotoWithBundle(std::string record) {
  ExportController* ec = ExportController::instance;
  if (ec) ec->_UserImages = {};
  setActive(MultipleImageTemplateParent, true);
  setActive(SingleImageTemplateParent, false);
  if (ec) ec->_IsMultiTransaction = true;
  std::string error;
  auto parsed = parseMultipleImagesData(record, &error);
  if (!parsed) {
    endFailedPhotoLoad(engine::cat("Multiple-images record refused: ", error));
    return;
  }
  multipleImagesData = *parsed;
  ISLoadingTemplate = false;
  AllImageLoadingDone = false;
  ImageCounter = 0;
  TotalNoOfImagePath = static_cast<int>(multipleImagesData.ImagesPath.size());
  showLoadingPanels(true);
  engine::guarded("", [&] {
    if (ec) {
      releaseKeeping(ec->_CurrentTransitionBundle);
      releaseKeeping(ec->_CurrentFilterBundle);
      releaseKeeping(ec->_CurrentFastTransitionBundle);
    }
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
  });
  // The template record names the transition; a record sent on its own may name it instead.
  std::string path = _UserData.TransitionBundlePath, name = _UserData.TransitionPrefabName;
  if (path.empty() || name.empty()) {
    path = multipleImagesData.TransitionBundlePath;
    name = multipleImagesData.TransitionPrefabName;
  }
  stopPhotoRoutines();
  startRoutine("multipleTemplateRoutine", multipleTemplateRoutine(path, name, false));
  startRoutine("photoChain", photoChain(multipleImagesData.ImagesPath));
  startRoutine("photoWaiter", photoWaiter());
}

engine::Routine TemplateLoader::photoChain(std::vector<std::string> paths) {
  while (!ISLoadingTemplate) co_await engine::nextFrame();
  ISLoadingTemplate = false;
  AllImageLoadingDone = false;
  ImageCounter = 0;
  TotalNoOfImagePath = static_cast<int>(paths.size());
  // One photo at a time, in path order.
  while (ImageCounter < TotalNoOfImagePath) {
    std::shared_ptr<engine::Sprite> photo;
    engine::Routine read = loadPhoto(paths[static_cast<std::size_t>(ImageCounter)], &photo);
    co_await read;
    if (auto* ec = ExportController::instance) ec->_UserImages.push_back(photo);
    ++ImageCounter;
  }
  AllImageLoadingDone = true;
  if (auto* ec = ExportController::instance) padPhotos(ec->_UserImages);
}

engine::Routine TemplateLoader::photoWaiter() {
  while (!AllImageLoadingDone) co_await engine::nextFrame();
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  LoadPhotosToTransactionPrefab(transactionList(ec ? ec->_UserImages.size() : 0));
}

engine::Routine TemplateLoader::multipleTemplateRoutine(std::string path, std::string name,
                                                        bool restartable) {
  ExportController* ec = ExportController::instance;
  setActive(SingleImageTemplateParent, false);
  setActive(MultipleImageTemplateParent, true);
  releaseAll(CurrentMultipleImageTemplateBundle);
  co_await engine::nextFrame();
  logFileExists("Transition bundle", path);
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = world()->find("MultipleImage");
  if (!request.parent) request.parent = MultipleImageTemplateParent.get();
  request.aspect = currentAspect();
  Placement placement;
  engine::Routine place =
      placeTemplate(world(), request,
                    {&CurrentMultipleImageTemplate, &CurrentMultipleImageTemplateBundle,
                     BundleRelease::Everything},
                    &placement);
  co_await place;
  if (!placement.placed()) {
    const bool opened = placement.failure != Placement::Failure::Open;
    if (!opened) engine::log::error("Bundle file loaded from storage but cannot generate.");
    reportLoadFailure("transition", path, placement.error);
    endFailedPhotoLoad(
        opened ? engine::cat("Transition template '", name, "' not loaded: ", placement.detail)
               : engine::cat("Transition bundle cannot be opened: ", placement.detail));
    co_return;
  }
  if (ec) {
    ec->_CurrentTransitionBundle = placement.bundle;
    ec->_CurrentTransitionPrefabname = name;
    ec->_CurrentMultipleTransaction = placement.object;
  }
  if (auto* settings = SettingController::instance)
    settings->_CurrentMultipleTransaction = placement.instance;
  if (auto* pm = PreviewManager::instance; pm && ec) pm->PreviewLoader(ec->CurrentSize);
  if (placement.instance->getComponent<MultipleImageManager>())
    if (auto* settings = SettingController::instance) settings->currentThemeType("particle");
  if (restartable)
    LoadPhotosToTransactionPrefab(transactionList(ec ? ec->_UserImages.size() : 0));
  else
    ISLoadingTemplate = true;
  releaseKeeping(CurrentMultipleImageTemplateBundle);
  CleanMomory();
}

void TemplateLoader::LoadPhotosToTransactionPrefab(const std::vector<float>& transactions) {
  ExportController* ec = ExportController::instance;
  const Aspect aspect = currentAspect();
  engine::Object* instance = CurrentMultipleImageTemplate.get();
  if (auto* m = instance ? instance->getComponent<MultipleImageManager>() : nullptr) {
    const char* failure =
        byTemplateAspect(aspect, "ERROR PORTRAIT IMAGE SET ", "ERROR INSTA PORTRAIT IMAGE SET",
                         "ERROR SQUARE IMAGE SET ");
    if (std::vector<ImageData>* slots = m->slots(aspect)) {
      engine::guarded(failure, [&] {
        const auto& photos = ec ? ec->_UserImages : std::vector<std::shared_ptr<engine::Sprite>>{};
        // Slots beyond the photos keep the template's own images; photos beyond the slots are
        // not shown, which the host hears (places, photos).
        hostCall("PhotosShown", {engine::cat(slots->size()), engine::cat(photos.size())});
        for (std::size_t i = 0; i < slots->size() && i < photos.size(); ++i)
          for (auto& ref : (*slots)[i]._Image)
            if (auto* image = asImage(ref)) image->sprite = photos[i];
        m->setup(transactions);
      });
    }
  }
  showLoadingPanels(false);
  playTemplateSong();
  if (ec && ec->_IsMultiTransaction) RestartTransactionInPrafab();
  if (auto* bar = SeekbarManager::instance; bar && ec)
    bar->StartSeekBaars(ec->endTime - ec->startTime);
  IsDataLoading = false;
  isImagesOrVideoLoadedComplete = true;
  CleanMomory();
}

void TemplateLoader::RestartTransactionInPrafab() {
  engine::Object* instance = CurrentMultipleImageTemplate.get();
  auto* m = instance ? instance->getComponent<MultipleImageManager>() : nullptr;
  ExportController* ec = ExportController::instance;
  if (!m || !ec || !hasTemplateVariant(ec->CurrentSize)) return;
  engine::Animator* animator = m->animator(ec->CurrentSize);
  if (animator) animator->play("Image0");
  m->stop = false;
  m->setup(transactionList(ec->_UserImages.size()));
  if (!animator || !animator->controller) return;
  // Every step flag goes back, not only the first five: a template with more photos would
  // otherwise run through its later steps at once on the next pass.
  for (const engine::AnimatorParameter& p : animator->controller->parameters())
    if (p.name.starts_with("Image")) animator->setBool(p.name, false);
}

// ---- Replacing photos and templates ----

void TemplateLoader::ChangeImages(std::string paths) {
  ExportController* ec = ExportController::instance;
  if (const std::size_t n = engine::split(paths, '?').size();
      n > engine::limits::kTemplateMaxPhotos) {
    engine::log::error(engine::cat("ChangeImages: ", n, " photos, over the limit of ",
                                   engine::limits::kTemplateMaxPhotos, "; the photos shown stay"));
    return;
  }
  engine::guarded("LOAD 9 : 16 EXCEPTION :===", [&] {
    UserData copy = _UserData;
    copy.CurrentSize = aspectCode(Aspect::Portrait);
    copy.IsVideo = "0";
    _UserData = copy;
    if (auto* pm = PreviewManager::instance) pm->PreviewLoader(Aspect::Portrait);
    if (auto* s = SettingController::instance)
      if (engine::Object* p = s->_CurrentParticle.get()) showAspectVariant(*p, Aspect::Portrait);
  });
  DisableFooter();
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
  setActive(_MyLoadingPanel, true);
  std::vector<std::string> list = engine::split(paths, '?');
  world()->clock().setTimeScale(1);
  IsDataLoading = true;

  auto toMultiple = [&] {
    setActive(VideoEffectParent, false);
    setActive(SingleImageTemplateParent, false);
    setActive(MultipleImageTemplateParent, true);
    if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
    engine::guarded("", [&] {
      releaseAll(CurrentSingleImageTemplateBundle);
      if (auto* o = CurrentSingleImageTemplate.get()) world()->destroy(o);
    });
    multipleImagesData.ImagesPath = {};
    if (ec) ec->_UserImages = {};
    for (const std::string& p : list) multipleImagesData.ImagesPath.push_back(p);
  };
  if (list.size() == 1 && isFlagSet(_UserData.IsUserPlusModual)) {
    setActive(VideoEffectParent, false);
    setActive(MultipleImageTemplateParent, false);
    setActive(SingleImageTemplateParent, true);
    engine::guarded("", [&] {
      releaseAll(CurrentMultipleImageTemplateBundle);
      if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
    });
    LoadSinglePhotoWithBundle(
        engine::cat(list[0], "?", _UserData.FilterBundlePath, "?", _UserData.FilterPrefabName));
    return;
  }
  toMultiple();
  if (multipleImagesData.TransitionBundlePath.empty() ||
      multipleImagesData.TransitionPrefabName.empty()) {
    multipleImagesData.TransitionBundlePath = _UserData.TransitionBundlePath;
    multipleImagesData.TransitionPrefabName = _UserData.TransitionPrefabName;
  }
  LoadMultiplePhotoWithBundle(toJson(multipleImagesData));
}

void TemplateLoader::ChangeImageTemplate(std::string bundleAndName) {
  world()->clock().setTimeScale(1);
  setActive(_MyLoadingPanel, true);
  TransitionLoading = true;
  DisableFooter();
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
  if (auto* ec = ExportController::instance) releaseKeeping(ec->_CurrentFilterBundle);
  auto parts = engine::split(bundleAndName, '?');
  UserData copy = _UserData;
  copy.FilterBundlePath = field(parts, 0);
  copy.FilterPrefabName = field(parts, 1);
  _UserData = copy;
  stopRoutine("singleTemplateRoutine");
  startRoutine("singleTemplateRoutine",
               singleTemplateRoutine(field(parts, 0), field(parts, 1), true));
}

void TemplateLoader::ChangeTemplate(std::string bundleAndName) {
  DisableFooter();
  auto parts = engine::split(bundleAndName, '?');
  if (auto* music = SelectMusic::instance) music->PlaySound();
  if (auto* p = SelectMusic::songPlayer()) {
    p->setMute(true);
    switchSpectrumAnalysis(nullptr, &p->object(), "ChangeTemplate Spectrolizer class ex :");
  }
  if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  world()->clock().setTimeScale(1);
  MultipleImagesData next;
  next.ImagesPath = multipleImagesData.ImagesPath;
  next.TransitionBundlePath = field(parts, 0);
  next.TransitionPrefabName = field(parts, 1);
  multipleImagesData = next;
  UserData copy = _UserData;
  copy.TransitionBundlePath = field(parts, 0);
  copy.TransitionPrefabName = field(parts, 1);
  _UserData = copy;
  stopRoutine("multipleTemplateRoutine");
  startRoutine("multipleTemplateRoutine",
               multipleTemplateRoutine(field(parts, 0), field(parts, 1), true));
}

void TemplateLoader::changeTransitionParticle(std::string fields) {
  auto parts = engine::split(fields, '?');
  releaseAll(CurrentMultipleImageTemplateBundle);
  engine::guarded("", [&] {
    if (auto* s = SettingController::instance)
      if (auto* old = s->_CurrentParticle.get()) world()->destroy(old);
  });
  ChangeTemplate(engine::cat(field(parts, 0), "?", field(parts, 1)));
  LoadParticle(engine::cat(field(parts, 2), "?", field(parts, 3)));
}

void TemplateLoader::LoadFasttransitionWithImage(std::string record) {
  if (auto* ec = ExportController::instance) ec->_UserImages = {};
  std::string error;
  if (auto parsed = parseFastTransitionImagesData(record, &error))
    fastTransitionImagesData = *parsed;
  else
    engine::log::error(engine::cat("Fast-transition images record refused: ", error));
}

// ---- Reset buttons and intro indicators ----

void TemplateLoader::buttonSprites(bool reset) {
  SettingController* s = SettingController::instance;
  if (!s) throw std::runtime_error("no settings component");
  setButtonSprite(s->ResetTransitionButton,
                  reset ? s->_resetparticleSprite : s->_DefautparticleSprite);
  setButtonSprite(s->ResetPhotoStoryButton,
                  reset ? s->_resetphoto_storySprite : s->_Defautphoto_storySprite);
  setButtonSprite(s->ResetDripButton, reset ? s->_resetdripSprite : s->_DefautdripSprite);
}

void TemplateLoader::showOnlyIndicator(const engine::Ref<engine::Object>& shown) {
  SettingController* s = SettingController::instance;
  if (!s) return;
  for (auto* ref : {&s->Intro_Particle_DefaultImage, &s->Intro_Particle_UserImage,
                    &s->Intro_PhotoStory_DefaultImage, &s->Intro_PhotoStory_UserImage,
                    &s->Intro_Drip_DefaultImage, &s->Intro_Drip_UserImage})
    setActive(*ref, ref->get() == shown.get());
}

void TemplateLoader::WithImage_withoutImage(std::string fields) {
  engine::guarded("Reset sounfset default Image ", [&] { buttonSprites(false); });
  auto parts = engine::split(fields, '?');
  SettingController* s = SettingController::instance;
  if (!s || field(parts, 1) != "with_img" || field(parts, 2) != "CropTempImg") return;
  const std::string kind = field(parts, 0);
  const engine::Ref<engine::Object>* indicator = nullptr;
  engine::Component* label = nullptr;
  if (kind == "particle") {
    indicator = &s->Intro_Particle_DefaultImage;
    label = s->Intro_Particle_Text.get();
  } else if (kind == "photo_story") {
    indicator = &s->Intro_PhotoStory_DefaultImage;
    label = s->Intro_PhotoStory_Text.get();
  } else if (kind == "drip") {
    indicator = &s->Intro_Drip_DefaultImage;
    label = s->Intro_Drip_Text.get();
  } else {
    return;
  }
  setActive(s->ResetTransitionButton, kind == "particle");
  setActive(s->ResetPhotoStoryButton, kind == "photo_story");
  setActive(s->ResetDripButton, kind == "drip");
  showOnlyIndicator(*indicator);
  setText(label, "Set Image");
}

void TemplateLoader::defaultTransitionImage(std::string) {
  engine::guarded("defaultTransition ex", [&] {
    buttonSprites(false);
    SettingController* s = SettingController::instance;
    showOnlyIndicator(s->Intro_Particle_DefaultImage);
    setText(s->Intro_Particle_Text.get(), "Set Image");
  });
}

void TemplateLoader::ResetTransitionImage(std::string) {
  engine::guarded("defaultTransition ex", [&] {
    buttonSprites(true);
    SettingController* s = SettingController::instance;
    showOnlyIndicator(s->Intro_Particle_UserImage);
    setText(s->Intro_Particle_Text.get(), "Reset Image");
  });
}

void TemplateLoader::ResetTemplateImages() {
  engine::guarded("ResetTemplateImages default Image ", [&] { buttonSprites(true); });
  if (auto* s = SettingController::instance) setActive(s->ResetTransitionButton, true);
  hostCall("SetuserImage", {""});
}

// The slideshow photo set these two toggle between is not part of this build: the toggles show
// the default look and indicators, and what needs the slideshow is logged.
void TemplateLoader::resetPhotoStoryImages(bool reload) {
  engine::log::info(engine::cat("resetPhotoStoryImages reload ", reload ? "true" : "false"));
  auto& clock = world()->clock();
  if (clock.timeScale() == 0) clock.setTimeScale(1);
  engine::guarded("", [&] { buttonSprites(false); });
  CleanMomory();
  engine::log::warning("Photo story photos cannot be restored: no slideshow in this build");
  if (auto* s = SettingController::instance) {
    showOnlyIndicator(s->Intro_PhotoStory_DefaultImage);
    setText(s->Intro_PhotoStory_Text.get(), "Set Image");
  }
}

void TemplateLoader::ResetDripImages(bool reload) {
  engine::log::info(engine::cat("ResetDripImages reload ", reload ? "true" : "false"));
  auto& clock = world()->clock();
  if (clock.timeScale() == 0) clock.setTimeScale(1);
  engine::guarded("", [&] { buttonSprites(false); });
  CleanMomory();
  engine::log::warning("Drip photos cannot be restored: no slideshow in this build");
  if (auto* s = SettingController::instance) {
    showOnlyIndicator(s->Intro_Drip_DefaultImage);
    setText(s->Intro_Drip_Text.get(), "Reset Image");
  }
}

void TemplateLoader::pauseAndPlayPreview() {
  if (auto* s = SettingController::instance) s->pauseToggle(s->ReplayButton_MainPreview.get());
}

}  // namespace orvel
