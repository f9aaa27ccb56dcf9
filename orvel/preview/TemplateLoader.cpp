#include "orvel/preview/TemplateLoader.h"

#include <filesystem>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"
#include "orvel/audio/BeatApplier.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/media/SelectMusic.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/ParticleTexts.h"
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

// Releasing what is already released or absent is harmless.
void releaseKeeping(std::shared_ptr<engine::Bundle>& b) {
  if (b) engine::guarded("Bundle release failed: ", [&] { b->release(false); });
}
void releaseAll(std::shared_ptr<engine::Bundle>& b) {
  if (b) engine::guarded("Bundle release failed: ", [&] { b->release(true); });
}

// Fills its parent: local position 0, corner offsets 0, scale 1, no rotation.
void fillParent(engine::Object& o) {
  auto& t = o.transform();
  t.setLocalPosition({0, 0, 0});
  t.setLocalRotation({});
  t.setLocalScale(engine::Vec3::one());
  if (t.isRect()) {
    t.setAnchorMin({0, 0});
    t.setAnchorMax({1, 1});
    t.setOffsetMin({0, 0});
    t.setOffsetMax({0, 0});
  }
}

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
      .method("pauseAndPlayPreview", &TemplateLoader::pauseAndPlayPreview);
}

void TemplateLoader::awake() { instance = this; }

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
  for (const char* name : {"songStep", "photoOrVideoStep", "particleStep", "bundleRoutine"}) stopRoutine(name);
}

// ---- Algorithm 1: the template message ----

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
  if (auto* p = SelectMusic::songPlayer()) switchSpectrumAnalysis(nullptr, &p->object(), "templater load Spectrolizer class ex :");

  _UserData = *parsed;
  if (ec) ec->CurrentSize = _UserData.CurrentSize;
  auto& clock = world()->clock();
  clock.setTimeScale(1);
  showSideControls(!_UserData.FilterBundlePath.empty());
  bool layer = isFlagSet(_UserData.IsUserPlusModual);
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
  if (_UserData.ParticleBundlePath.empty() || _UserData.PrefabName.empty()) {
    if (ec) ec->IsParticleRemove = true;
  } else {
    if (ec) ec->IsParticleRemove = false;
    startRoutine("particleStep", particleStep());
  }
}

// ---- Algorithm 2: the reset ----

void TemplateLoader::BackToHome(std::string) {
  stopLoadRoutines();
  reset();
}

void TemplateLoader::reset() {
  ExportController* ec = ExportController::instance;
  ShowToast* state = ShowToast::instance;
  SettingController* settings = SettingController::instance;
  SelectMusic* music = SelectMusic::instance;
  isDataLoad = false;
  if (ec) {
    ec->_IsMultiTransaction = false;
    ec->CurrentSize = "0";
  }
  setActive(LayerObject, false);
  if (music) music->isSoundLoaded = false;

  if (auto* p = SelectMusic::songPlayer()) {
    p->stop();
    p->object().setActive(false);
    p->setLoop(false);
  }
  _UserData.SongPath.clear();
  _UserData.AudioStartTime.clear();
  _UserData.AudioEndTime.clear();
  if (ec) {
    ec->isStorageSound = false;
    ec->AudioPath.clear();
  }
  if (state) {
    state->AudioPath.clear();
    state->SDCardorDefalt = "0";
  }
  if (music) {
    if (ec) ec->_CurrentAudioClip = music->_myClipDefault;
    if (auto* p = SelectMusic::songPlayer()) p->setClip(music->_myClipDefault);
  }

  showLoadingPanels(true);
  if (auto* bar = SeekbarManager::instance) {
    bar->startTimeCalculation = false;
    if (auto* fill = bar->VideoBar.get()) engine::guarded("", [&] { fill->object().setActive(true); });
  }
  IsDataLoading = true;
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
  if (ec) ec->IsSelectedVideo = false;
  world()->clock().setTimeScale(1);

  multipleImagesData.ImagesPath.clear();
  DestroyParticle("");
  engine::guarded("", [&] {
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
    if (auto* o = CurrentSingleImageTemplate.get()) world()->destroy(o);
  });
  if (ec) {
    ec->_UserImages.clear();
    ec->_myTextData_Title = TextData{};
    if (!IsCanvasChange) ec->_myTextData_particle = TextData{};
  }
  if (settings && settings->BackToMain) {
    setActive(FullScreenView, false);
    engine::guarded("ERROR : ", [&] { RemoveVideoEffect(""); });
  }
  if (settings) settings->BackToMain = false;
  CleanMomory();
}

// ---- Algorithm 3: the song step ----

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
      ec->endTime = music && music->_myClipDefault ? static_cast<float>(music->_myClipDefault->lengthSeconds()) : 0;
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
    engine::log::error(engine::cat("Song cut '", _UserData.AudioStartTime, "' to '", _UserData.AudioEndTime,
                                   "' is not a number: playing the built-in song"));
    useBuiltIn();
    co_return;
  }
  double end = (*e - *s < kMaxTemplateSongSeconds) ? *e : *s + kMaxTemplateSongSeconds;
  engine::guarded("", [&] {
    if (!music) throw std::runtime_error("no song component");
    music->LoadMySound(engine::cat(_UserData.SongPath, "?", *s, "?", end), _UserData.IsVideo != "0");
    if (ec) ec->isStorageSound = true;
  });
}

// ---- Algorithm 4: photos or video ----

engine::Routine TemplateLoader::photoOrVideoStep() {
  while (!(SelectMusic::instance && SelectMusic::instance->isSoundLoaded)) co_await engine::nextFrame();
  DisableFooter();
  ExportController* ec = ExportController::instance;
  if (_UserData.IsVideo == "0") {
    setActive(_VideoContainer, false);
    setActive(VideoEffectParent, false);
    setActive(_SingleImageContainer, true);
    setActive(_MultipleImageContainer, true);
    if (!_UserData.imagesPath.empty()) {
      // Photo templates are applied by the photo loader, which this build does not have yet: the
      // composition goes on without the photos rather than waiting for ever.
      engine::log::error("ERROR LoadSinglePhotoWithBundle === photo templates are not available in this build");
    }
    // The composition is in place (a particle-only template has nothing more to wait for).
    if (auto* music = SelectMusic::instance) {
      if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
      music->PlaySound();
    }
    IsDataLoading = false;
    if (auto* bar = SeekbarManager::instance; bar && ec) bar->StartSeekBaars(ec->endTime - ec->startTime);
    isImagesOrVideoLoadedComplete = true;
    showLoadingPanels(false);
    CleanMomory();
  } else if (_UserData.IsVideo == "1") {
    if (auto* s = SettingController::instance)
      s->MaxZoom = _UserData.CurrentSize == "0" ? 1280.0f : _UserData.CurrentSize == "1" ? 900.0f : 720.0f;
    hostCall("CroppingSizeIs", {_UserData.CurrentSize}, "ERROR ");
    setActive(_VideoContainer, true);
    setActive(VideoEffectParent, true);
    setActive(_SingleImageContainer, false);
    setActive(_MultipleImageContainer, false);
    pointEffectAtVideoTexture(CurrentVideoEffect ? CurrentVideoEffect.get() : VideoEffectDefault.get());
    engine::log::error("Background video is not available in this build");
  }
}

// ---- Algorithms 5 to 7: the particle template ----

engine::Routine TemplateLoader::particleStep() {
  while (!isImagesOrVideoLoadedComplete) co_await engine::nextFrame();
  startRoutine("bundleRoutine", bundleRoutine(_UserData.ParticleBundlePath, _UserData.PrefabName, false));
}

engine::Routine TemplateLoader::bundleRoutine(std::string path, std::string name, bool particleOnly) {
  ExportController* ec = ExportController::instance;
  SettingController* settings = SettingController::instance;
  std::error_code err;
  if (!std::filesystem::exists(path, err))
    engine::log::error(engine::cat("TEMPLATE LOADER Particle Asset Bundle Not Exists On Path === ", path));
  if (ec) {
    ec->_IsBundle = true;
    ec->_particleObjectName = name;
  }
  std::shared_ptr<engine::BundleOpenOperation> open = engine::BundleOpenOperation::start(path);
  auto opened = engine::request(open);
  co_await opened;
  bool placed = false;
  if (open->ok()) {
    std::shared_ptr<engine::Bundle> bundle = open->bundle();
    if (settings) {
      releaseAll(settings->_CurrentLoadedAssetBundle);
      settings->_CurrentLoadedAssetBundle = bundle;
    }
    if (ec) ec->_currentParticleAssetBundle = bundle;
    std::shared_ptr<engine::BundleObjectOperation> load = engine::BundleObjectOperation::start(bundle, name);
    auto loaded = engine::request(load);
    co_await loaded;
    if (load->error().empty() && load->object() && load->object()->root()) {
      engine::guarded("Particle instantiation failed: ", [&] { instantiateParticle(*load->object()); });
      placed = true;
    } else {
      engine::log::error(engine::cat("Particle template '", name, "' not loaded: ", load->error()));
    }
  } else {
    engine::log::error("TEMPLATE LOADER Bundle file loaded from storage but cannot generate.");
    engine::log::error(open->error());
  }
  if (particleOnly) {
    // Whether or not the new particle came: the loading panel closes and the composition plays
    // on (with the previous particle when the new one could not be loaded).
    showLoadingPanels(false);
    if (!placed) hostCall("EnableFooter", {""});
    if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
    if (auto* music = SelectMusic::instance) music->PlaySound();
    if (settings && ec && ec->IsSelectedVideo) settings->OnReplayClick();
    if (auto* bar = SeekbarManager::instance; bar && ec) bar->StartSeekBaars(ec->endTime - ec->startTime);
  }
}

void TemplateLoader::instantiateParticle(const engine::TemplateObject& tmpl) {
  const engine::Object* root = tmpl.root();
  if (!root) return;
  engine::Object* instance = world()->instantiate(*root, engine::Vec3{}, engine::Quat{});
  if (!instance) return;
  SettingController* settings = SettingController::instance;
  ExportController* ec = ExportController::instance;
  engine::guarded("", [&] {
    if (settings)
      if (auto* old = settings->_CurrentParticle.get(); old && old != instance) world()->destroy(old);
  });
  engine::Object* parent = world()->find("ParticleSystem");
  if (parent) instance->setParent(parent, false);
  fillParent(*instance);
  if (settings) settings->_CurrentParticle = instance;

  auto* data = instance->getComponent<ParticleData>();
  if (!data) return;
  startRoutine("BeatSetting", applyBeatSettingsSoon(data));
  if (ec) {
    ec->_myTextData_particle = TextData{};
    for (auto& slot : data->EditableText) ec->_myTextData_particle.data.push_back(slot._PlaceHolder);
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
  std::string code = _UserData.CurrentSize;
  if (Projector* p = Projector::instance)
    if (auto texture = p->textureFor(code))
      for (auto& cam : data->_Cameras)
        if (auto* c = cam.get()) c->targetTexture = texture;
  if (auto* pm = PreviewManager::instance) pm->PreviewLoader(code);
  if (isTemplateAspect(code))
    for (const char* c : {"0", "1", "2"})
      if (engine::Object* v = data->variant(c)) v->setActive(code == c);
}

// ---- Algorithms 8 and 9 ----

void TemplateLoader::LoadParticle(std::string bundleAndName) {
  DisableFooter();
  ExportController* ec = ExportController::instance;
  if (ec) releaseKeeping(ec->_currentParticleAssetBundle);
  world()->clock().setTimeScale(1);
  auto parts = engine::split(bundleAndName, '?');
  if (parts.size() < 2) parts.resize(2);
  UserData copy = _UserData;
  copy.ParticleBundlePath = parts[0];
  copy.PrefabName = parts[1];
  _UserData = copy;
  if (ec) ec->IsParticleRemove = false;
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

// ---- Algorithms 10 and 11: video effects ----

void TemplateLoader::pointEffectAtVideoTexture(engine::Object* effect) {
  Projector* p = Projector::instance;
  ExportController* ec = ExportController::instance;
  if (!effect || !p || !ec) return;
  auto texture = p->videoTextureFor(ec->CurrentSize);
  if (auto* cam = effect->getComponentInChildren<engine::Camera>(true)) cam->targetTexture = texture;
  if (auto* raw = effect->getComponentInChildren<engine::UiRawImage>(true)) raw->renderTexture = texture;
}

void TemplateLoader::LoadVideoEffect(std::string bundleAndName) {
  auto parts = engine::split(bundleAndName, '?');
  if (parts.size() < 2) parts.resize(2);
  SettingController* settings = SettingController::instance;
  if (settings && settings->isThemeComplate) settings->OnReplayClick();
  if (auto* ec = ExportController::instance) engine::guarded("ERROR : ", [&] { releaseAll(ec->VideoeffectAssetbundle); });
  setActive(VideoEffectDefault, false);
  startRoutine("effectRoutine", effectRoutine(parts[0], parts[1]));
}

engine::Routine TemplateLoader::effectRoutine(std::string path, std::string name) {
  std::shared_ptr<engine::BundleOpenOperation> open = engine::BundleOpenOperation::start(path);
  auto opened = engine::request(open);
  co_await opened;
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  ExportController* ec = ExportController::instance;
  if (open->ok()) {
    if (ec) ec->VideoeffectAssetbundle = open->bundle();
    std::shared_ptr<engine::BundleObjectOperation> load = engine::BundleObjectOperation::start(open->bundle(), name);
    auto loaded = engine::request(load);
    co_await loaded;
    if (load->error().empty() && load->object() && load->object()->root()) {
      engine::Object* effect = world()->instantiate(*load->object()->root());
      CurrentVideoEffect = effect;
      if (ec) ec->VideoEffect = load->object();
      if (auto* parent = VideoEffectParent.get()) effect->setParent(parent, false);
      fillParent(*effect);
      effect->setActive(true);
      pointEffectAtVideoTexture(effect);
    } else {
      engine::log::error(engine::cat("Video effect '", name, "' not loaded: ", load->error()));
      setActive(VideoEffectDefault, true);
    }
  } else {
    engine::log::error(engine::cat("Video effect bundle not loaded: ", open->error()));
    setActive(VideoEffectDefault, true);
  }
  showLoadingPanels(false);
}

void TemplateLoader::RemoveVideoEffect(std::string) {
  setActive(VideoEffectDefault, true);
  if (auto* ec = ExportController::instance) engine::guarded("ERROR : ", [&] { releaseAll(ec->VideoeffectAssetbundle); });
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  pointEffectAtVideoTexture(VideoEffectDefault.get());
}

// ---- Algorithms 12 and 13 ----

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
    if (auto* panel = _MyLoadingPanel.get()) panel->transform().setRectSize({layout->fullportraitViewX, layout->fullportraitViewY});
  setActive(FullScreenView, true);
}

void TemplateLoader::RestartTransactionInPrafab() {}

void TemplateLoader::pauseAndPlayPreview() {
  if (auto* s = SettingController::instance) s->pauseToggle(s->ReplayButton_MainPreview.get());
}

}  // namespace orvel
