// The template loader's particle template and video effect: placing them, swapping and
// removing them.
#include "orvel/preview/TemplateLoader.h"

#include <filesystem>
#include <utility>
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/TextureRequest.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/VideoEffectTarget.h"
#include "orvel/preview/BeatApplier.h"
#include "orvel/preview/ParticleTexts.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

// ---- The particle template ----

engine::Routine TemplateLoader::readParticleEarly() {
  earlyParticleRead_ = false;
  PlacementRequest request;
  request.bundlePath = _UserData.ParticleBundlePath;
  request.objectName = _UserData.PrefabName;
  engine::Routine read = loadTemplate(request, &earlyParticle_);
  co_await read;
  earlyParticleRead_ = true;
}

void TemplateLoader::dropEarlyParticle() {
  // Not taken by a placement: nothing was built from it.
  releaseBundle(earlyParticle_.bundle, BundleRelease::Everything);
  earlyParticle_ = Placement{};
  earlyParticleRead_ = false;
}

engine::Routine TemplateLoader::particleStep() {
  while (!isImagesOrVideoLoadedComplete || !earlyParticleRead_) co_await engine::nextFrame();
  startRoutine("bundleRoutine", bundleRoutine(_UserData.ParticleBundlePath, _UserData.PrefabName,
                                              false, &earlyParticle_));
}

engine::Routine TemplateLoader::bundleRoutine(std::string path, std::string name, bool particleOnly,
                                              Placement* early) {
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
  if (early) {
    // Taken: from here the placement owns what was read.
    Placement read = std::exchange(*early, Placement{});
    if (read.object) {
      request.object = read.object;
      request.bundle = read.bundle;
      engine::Routine place = placeTemplate(world(), request, slot, &placement);
      co_await place;
      if (!placement.placed()) releaseBundle(read.bundle, BundleRelease::Everything);
    } else {
      placement = read;  // why it could not be read
    }
  } else {
    engine::Routine place = placeTemplate(world(), request, slot, &placement);
    co_await place;
  }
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
    if (ec) releaseBundle(ec->_currentParticleAssetBundle, BundleRelease::KeepObjects);
    if (auto* s = SettingController::instance)
      if (auto* old = s->_CurrentParticle.get()) world()->destroy(old);
  });
  if (ec) ec->IsParticleRemove = true;
}

// ---- Video effects ----

void TemplateLoader::pointEffectAtVideoTexture(engine::Object* effect) {
  if (ExportController* ec = ExportController::instance) pointVideoEffect(effect, *ec);
}

void TemplateLoader::LoadVideoEffect(std::string bundleAndName) {
  auto parts = engine::split(bundleAndName, '?');
  if (parts.size() < 2) parts.resize(2);
  SettingController* settings = SettingController::instance;
  if (settings && settings->isThemeComplate) settings->OnReplayClick();
  if (auto* ec = ExportController::instance)
    engine::guarded("ERROR : ",
                    [&] { releaseBundle(ec->VideoeffectAssetbundle, BundleRelease::Everything); });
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
    engine::guarded("ERROR : ",
                    [&] { releaseBundle(ec->VideoeffectAssetbundle, BundleRelease::Everything); });
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  pointEffectAtVideoTexture(VideoEffectDefault.get());
}

}  // namespace orvel
