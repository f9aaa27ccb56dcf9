#include "orvel/export/ApplyExportSetting.h"

#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/doc/SceneManager.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSource.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/CompositionClock.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportComposition.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/AddAudioLoding.h"
#include "orvel/export/CaptureController.h"
#include "orvel/export/EditTextData.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/media/VideoSizing.h"
#include "orvel/preview/BeatApplier.h"

namespace Lumo {

ApplyExportSetting* ApplyExportSetting::instance = nullptr;

void ApplyExportSetting::reflect(engine::TypeBuilder<ApplyExportSetting>& t) {
  using A = ApplyExportSetting;
  t.field("_ThemeParent", &A::_ThemeParent)
      .field("_ParticleParent", &A::_ParticleParent)
      .field("textParent", &A::textParent)
      .field("StickerParent", &A::StickerParent)
      .field("VideoEffectParent", &A::VideoEffectParent)
      .field("FrameParent", &A::FrameParent)
      .field("_VideoParent", &A::_VideoParent)
      .field("_VideoRenderer", &A::_VideoRenderer)
      .field("_VideoRendererBack", &A::_VideoRendererBack)
      .field("_SetOriginal", &A::_SetOriginal)
      .field("_SetFitTOScale", &A::_SetFitTOScale)
      .field("_SetStretch", &A::_SetStretch)
      .field("VCR", &A::VCR)
      .field("_videoPlayer", &A::_videoPlayer)
      .field("DefaultVideoEffct", &A::DefaultVideoEffct)
      .field("_Audio", &A::_Audio)
      .field("_MainCamera", &A::_MainCamera)
      .field("_VideoCamera", &A::_VideoCamera)
      .field("_FinalOutputCamera", &A::_FinalOutputCamera)
      .field("_Projector", &A::_Projector)
      .field("_ProjectorDisplay_9_16", &A::_ProjectorDisplay_9_16)
      .field("_ProjectorDisplay_4_5", &A::_ProjectorDisplay_4_5)
      .field("_ProjectorDisplay_1_1", &A::_ProjectorDisplay_1_1)
      .field("_ProjectorDisplay_16_9", &A::_ProjectorDisplay_16_9)
      .field("_FinalOutPut_9_16", &A::_FinalOutPut_9_16)
      .field("_FinalOutPut_4_5", &A::_FinalOutPut_4_5)
      .field("_FinalOutPut_1_1", &A::_FinalOutPut_1_1)
      .field("_FinalOutPut_16_9", &A::_FinalOutPut_16_9)
      .field("_LayerImage", &A::_LayerImage)
      .field("textSizeObject", &A::textSizeObject)
      .field("_CurrentParticle", &A::_CurrentParticle)
      .field("_CurrentTheme", &A::_CurrentTheme)
      .field("CurrentMultipleImageTemplate", &A::CurrentMultipleImageTemplate)
      .field("_manager", &A::_manager)
      .field("IsParticleInstantiated", &A::IsParticleInstantiated)
      .field("IsFilterOrTransitionGenerated", &A::IsFilterOrTransitionGenerated)
      .field("IsSoundLoaded", &A::IsSoundLoaded)
      .field("IsLoadedManager", &A::IsLoadedManager)
      .field("startCalculate", &A::startCalculate)
      .field("TotalLength", &A::TotalLength)
      .field("CurrentTime", &A::CurrentTime)
      .field("VideoReadyNow", &A::VideoReadyNow)
      .field("_Percentage", &A::_Percentage)
      .field("Loader", &A::Loader)
      .field("isSoundPlaying", &A::isSoundPlaying)
      .field("CurrentSoundTime", &A::CurrentSoundTime)
      .field("_retryCount", &A::_retryCount)
      .field("_maximumRetries", &A::_maximumRetries)
      .field("_LoadingPanel", &A::_LoadingPanel)
      .field("MainLoader", &A::MainLoader)
      .field("DataLoaders", &A::DataLoaders)
      .field("NextButton", &A::NextButton)
      .field("FillMusicText", &A::FillMusicText)
      .field("plaeseWaitText", &A::plaeseWaitText)
      .field("ExportSuccessText", &A::ExportSuccessText);
  t.method("LoadLumoMusic", &A::LoadLumoMusic)
      .method("StartCapturing", &A::StartCapturing)
      .method("LoadMySound", &A::LoadMySound)
      .method("LoadMyFilterOrTransition", &A::LoadMyFilterOrTransition)
      .method("LoadMyParticle", &A::LoadMyParticle)
      .method("RestartTransactionInPrafab", &A::RestartTransactionInPrafab)
      .method("ApplayText", &A::ApplayText)
      .method("applySticker", &A::applySticker)
      .method("applyVideoPosition", &A::applyVideoPosition)
      .method("LoadVideo", &A::LoadVideo)
      .method("ChangeScene", &A::ChangeScene);
}

using orvel::ExportController;
using orvel::ShowToast;

namespace {

std::shared_ptr<engine::RenderTexture>& compositionTexture(ExportController& ec,
                                                           orvel::Aspect aspect) {
  return orvel::byAspect(aspect, ec._RenderTexture_720X1280, ec._RenderTexture_720X900,
                         ec._RenderTexture_720X720, ec._RenderTexture_1280X720);
}

std::shared_ptr<engine::RenderTexture>& videoTexture(ExportController& ec, orvel::Aspect aspect) {
  return orvel::byAspect(aspect, ec._myRenderTexture_720X1280_Video,
                         ec._myRenderTexture_720X900_Video, ec._myRenderTexture_720X720_Video,
                         ec._myRenderTexture_1280X720_Video);
}

std::shared_ptr<engine::RenderTexture> makeTarget(int width, int height) {
  // 16-bit colour with a depth buffer, like every preview and export target.
  return std::make_shared<engine::RenderTexture>(width, height, engine::ColorFormat::Rgb565,
                                                 engine::DepthFormat::Depth24);
}

// Calls a reflected method on every component of `o` that has it.
void callNamed(engine::Object* o, std::string_view method, std::string_view arg) {
  if (!o) return;
  for (std::size_t i = 0; i < o->componentCount(); ++i) {
    engine::Component* c = o->component(i);
    const engine::TypeInfo* t = c ? c->typeInfo() : nullptr;
    if (const engine::MethodInfo* m = t ? t->findMethod(method) : nullptr) m->invoke(c, arg);
  }
}

const engine::Object* rootOf(const std::shared_ptr<engine::TemplateObject>& t) {
  return t ? t->root() : nullptr;
}

}  // namespace

void ApplyExportSetting::awake() { instance = this; }

void ApplyExportSetting::onDestroy() {
  // The video player may outlive this component within the scene's teardown.
  if (videoHandler_)
    if (engine::Object* vcr = VCR.get())
      if (auto* player = vcr->getComponent<engine::VideoSource>())
        player->removeEventHandler(videoHandler_);
  videoHandler_ = 0;
  if (instance == this) instance = nullptr;
}

// ---- Start-up ----

void ApplyExportSetting::start() {
  if (started_) return;
  started_ = true;
  instance = this;
  world()->clock().setTimeScale(1);
  engine::Screen::setNeverSleep(true);
  ExportController* ec = ExportController::instance;
  if (!ec) {
    failExport("there is no export state");
    return;
  }
  engine::guarded("Language change failed: ", [&] {
    callNamed(world()->find("SetLanguage"), "ChangeLanguage", ec->Userlanguage);
  });
  orvel::setActive(NextButton, false);
  orvel::setActive(ExportSuccessText, false);
  orvel::setActive(FillMusicText, true);
  orvel::setActive(plaeseWaitText, true);
  engine::guarded("Layer Image Set Error === ", [&] {
    engine::UiImage* layer = _LayerImage.get();
    if (!layer) throw std::runtime_error("no layer image in the scene");
    layer->sprite = ec->_LayerSprite;
    // Without a sprite the image would draw as a white sheet over the whole composition.
    layer->object().setActive(ec->_LayerSprite != nullptr);
  });
  if (!setUpTargets(*ec)) return;
  // The preview's analyser went with its scene: from here the shared beat value follows the
  // export's own song player, so the recorded templates beat where the preview's did.
  if (auto* song = _Audio.get())
    orvel::switchSpectrumAnalysis(nullptr, &song->object(), "Export Spectrolizer class ex :");
  orvel::currentKindRules().assembleExport(*this, *ec);
}

bool ApplyExportSetting::setUpTargets(ExportController& ec) {
  const orvel::Aspect aspect = ec.CurrentSize;
  std::shared_ptr<engine::RenderTexture>* rt = &compositionTexture(ec, aspect);
  std::shared_ptr<engine::RenderTexture>* vrt = &videoTexture(ec, aspect);
  const orvel::AspectInfo& size = orvel::aspectInfo(aspect);
  // Entered without the preview's textures (the preview made none, or they were released):
  // the export makes its own at the aspect's nominal size.
  if (!*rt) {
    engine::log::warning(engine::cat("No composition texture for aspect ", size.code,
                                     ": making one of ", size.width, " x ", size.height));
    *rt = makeTarget(size.width, size.height);
  }
  if (!*vrt) *vrt = makeTarget(size.width, size.height);
  const VarnexLumo::ReplayCam::Size recorded =
      VarnexLumo::ReplayCam::recordingSize(aspect, ec.VideoQuality);
  composition_ = nullptr;
  if (recorded.width > 0 && recorded.width < (*rt)->width() && recorded.height < (*rt)->height())
    composition_ = makeTarget(recorded.width, recorded.height);
  const std::shared_ptr<engine::RenderTexture>& drawn = composition_ ? composition_ : *rt;
  if (auto* cam = _MainCamera.get()) cam->targetTexture = drawn;
  if (auto* cam = _VideoCamera.get()) cam->targetTexture = *vrt;
  engine::Ref<engine::UiRawImage>* display =
      &orvel::byAspect(aspect, _ProjectorDisplay_9_16, _ProjectorDisplay_4_5, _ProjectorDisplay_1_1,
                       _ProjectorDisplay_16_9);
  engine::Ref<engine::UiRawImage>* output = &orvel::byAspect(
      aspect, _FinalOutPut_9_16, _FinalOutPut_4_5, _FinalOutPut_1_1, _FinalOutPut_16_9);
  for (engine::Ref<engine::UiRawImage>* surface : {&_Projector, display, output})
    if (auto* raw = surface->get()) raw->renderTexture = drawn;
  orvel::setActive(*display, true);
  orvel::setActive(*output, true);
  bool made = engine::guarded("Failed to set in final out cam ", [&] {
    finalOutput_ = makeTarget(drawn->width(), drawn->height());
    engine::Camera* cam = _FinalOutputCamera.get();
    if (!cam) throw std::runtime_error("no final output camera");
    cam->targetTexture = finalOutput_;
  });
  if (!made) engine::log::error("Failed to set in final out cam");
  return true;
}

// ---- Video branch ----

void ApplyExportSetting::videoBranch(ExportController& ec) {
  IsParticleInstantiated = false;
  IsFilterOrTransitionGenerated = false;
  IsSoundLoaded = false;
  orvel::setActive(VideoEffectParent, true);
  if (ec.VideoEffect) {
    orvel::setActive(DefaultVideoEffct, false);
    GenerateVideoEffect(ec.VideoEffect);
  } else {
    pointAtVideoTexture(DefaultVideoEffct.get());
  }
  orvel::setActive(_VideoParent, true);
  orvel::setActive(_VideoRenderer, true);
  orvel::setActive(_VideoRendererBack, true);
  if (auto* back = _VideoRendererBack.get()) {
    back->transform().setRectSize(ec._VideoRendererBackHeightWight);
    back->transform().setLocalScale(ec._VideoRendererBackScale);
  }
  if (ec.isStorageSound) {
    LoadVideo(ec.OriginalVidePath);
  } else {
    if (auto* player = _Audio.get()) {
      // Silence in the song's place for the whole range and a second longer, so that the song
      // timer, not the clip's end, stops it: the video's own sound comes from its second player.
      const int rate = engine::AudioClipAsset::decodeRate();
      const auto frames = static_cast<std::size_t>((ec.TotalVideoLength + 1) * rate);
      player->setClip(std::make_shared<engine::AudioClipAsset>(
          engine::AudioClip::create("VideoSound", 2, rate, std::vector<float>(frames * 2))));
    }
    startRoutine("PlayVideo", PlayVideo(ec.OriginalVidePath));
  }
  showVideoMode(ec);
}

// The picture of the mode chosen in the preview, at the size the preview gave it; the fitted one
// also takes the zoom and the touch view's placement (applyVideoPosition, with the texts).
void ApplyExportSetting::showVideoMode(ExportController& ec) {
  const orvel::VideoScaleMode mode = orvel::videoScaleModeFromName(ec._ScaleMode);
  orvel::setActive(_SetOriginal, mode == orvel::VideoScaleMode::Fit);
  orvel::setActive(_SetFitTOScale, mode == orvel::VideoScaleMode::Fill);
  orvel::setActive(_SetStretch, mode == orvel::VideoScaleMode::Stretch);
  if (mode == orvel::VideoScaleMode::Fit) {
    if (auto* original = _SetOriginal.get())
      original->transform().setRectSize({ec.RawImageWidth, ec.RawImageHeight});
    return;
  }
  engine::UiRawImage* picture =
      mode == orvel::VideoScaleMode::Fill ? _SetFitTOScale.get() : _SetStretch.get();
  if (picture) picture->transform().setRectSize(ec._VideoRendererHeightWight);
}

void ApplyExportSetting::pointAtVideoTexture(engine::Object* effect) {
  ExportController* ec = ExportController::instance;
  if (!effect || !ec || !orvel::hasTemplateVariant(ec->CurrentSize)) return;
  std::shared_ptr<engine::RenderTexture> texture = videoTexture(*ec, ec->CurrentSize);
  if (auto* cam = effect->getComponentInChildren<engine::Camera>(true))
    cam->targetTexture = texture;
  if (auto* raw = effect->getComponentInChildren<engine::UiRawImage>(true))
    raw->renderTexture = texture;
}

void ApplyExportSetting::GenerateVideoEffect(std::shared_ptr<engine::TemplateObject> VideoEffect) {
  const engine::Object* root = rootOf(VideoEffect);
  if (!root) {
    engine::log::error("The video effect template is empty");
    return;
  }
  orvel::PlacementRequest how;
  how.parent = VideoEffectParent.get();
  if (engine::Object* effect = orvel::placeInstance(*world(), *root, how, {}))
    pointAtVideoTexture(effect);
}

void ApplyExportSetting::LoadVideo(std::string path) {
  ExportController* ec = ExportController::instance;
  engine::guarded("Video package player failed: ", [&] {
    engine::Object* vcr = VCR.get();
    engine::VideoSource* player = vcr ? vcr->getComponent<engine::VideoSource>() : nullptr;
    if (!player) throw std::runtime_error("no video player on VCR");
    if (videoHandler_ == 0) {
      videoHandler_ = player->addEventHandler(
          [this](engine::VideoSource& source, engine::VideoEventType type, const std::string&) {
            if (type == engine::VideoEventType::FirstFrameReady) onVideoFirstFrame(source);
          });
    }
    // Its picture only: the sound is the song, or the second player's when the video keeps it.
    // It holds the range's first picture until the recording starts it (StartCapturing).
    player->setMuted(true);
    player->open(path, false);
    if (ec) player->seek(ec->videoStartTime);
  });
}

void ApplyExportSetting::onVideoFirstFrame(engine::VideoSource& source) {
  for (engine::Ref<engine::UiRawImage>* surface :
       {&_VideoRendererBack, &_SetFitTOScale, &_SetOriginal, &_SetStretch})
    if (auto* raw = surface->get()) raw->texture = source.texture();
  ExportController* ec = ExportController::instance;
  if (ec && ec->IsExport && !firstFrameSeen_) {
    firstFrameSeen_ = true;
    LoadLumoMusic();
  }
}

engine::Routine ApplyExportSetting::PlayVideo(std::string filePath) {
  engine::VideoSource* player = _videoPlayer.get();
  if (auto* song = _Audio.get()) song->setMute(true);
  bool opened = player && engine::guarded("Video player failed: ", [&] {
                  player->autoPlay = false;
                  player->open(filePath, false);
                });
  _retryCount = 0;
  while (opened && !player->isReady() && !player->hasFailed()) {
    co_await engine::seconds(0.5);
    _retryCount += 1;
    if (_retryCount >= _maximumRetries) break;
  }
  while (opened && player->isPlaying()) co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  LoadVideo(ec ? ec->OriginalVidePath : filePath);
  if (opened) {
    // Its sound starts with the recording, from the range's start, as the picture does.
    engine::guarded("Video player failed: ", [&] {
      player->setMuted(false);
      if (ec) player->seek(ec->videoStartTime);
    });
  }
  IsSoundLoaded = true;
}

// Both players start the range together with the recording: the picture (VCR's) and, for a
// video that keeps its own sound, the second player whose voice the recording takes.
void ApplyExportSetting::startVideoRange(ExportController& ec) {
  engine::Object* vcr = VCR.get();
  for (engine::VideoSource* player : {vcr ? vcr->getComponent<engine::VideoSource>() : nullptr,
                                      ec.isStorageSound ? nullptr : _videoPlayer.get()}) {
    if (!player) continue;
    engine::guarded("Video player failed: ", [&] {
      // Held on the range's first picture since it opened: this frame records that picture and
      // the next one the picture after it. A seek here would show the first picture twice.
      if (std::abs(player->currentTimeMs() - ec.videoStartTime) > 0.5)
        player->seek(ec.videoStartTime);
      player->play();
    });
  }
}

// ---- Template build ----

void ApplyExportSetting::LoadLumoMusic() {
  IsParticleInstantiated = false;
  IsFilterOrTransitionGenerated = false;
  if (!engine::guarded("Export texts and stickers failed: ", [&] { ApplayText(); })) {
    failExport("the texts or stickers could not be rebuilt");
    return;
  }
  LoadMyParticle();
  if (failed_) return;
  startRoutine("LoadFilterOrTransition", LoadFilterOrTransition());
  startRoutine("LoadAudioFile", LoadAudioFile());
  startRoutine("StartMyVideoRec", StartMyVideoRec());
}

engine::Routine ApplyExportSetting::LoadFilterOrTransition() {
  while (!IsParticleInstantiated && !failed_) co_await engine::nextFrame();
  if (failed_) co_return;
  ExportController* ec = ExportController::instance;
  if (ec && ec->IsSelectedVideo)
    IsFilterOrTransitionGenerated = true;
  else
    LoadMyFilterOrTransition();
}

engine::Routine ApplyExportSetting::LoadAudioFile() {
  while (!IsFilterOrTransitionGenerated && !failed_) co_await engine::nextFrame();
  if (failed_) co_return;
  LoadMySound();
}

engine::Routine ApplyExportSetting::StartMyVideoRec() {
  while (!IsSoundLoaded && !failed_) co_await engine::nextFrame();
  if (failed_) co_return;
  engine::guarded("BEAT APPLIER === ", [&] {
    if (auto* beats = orvel::BeatApplier::instance) beats->BeatsController();
  });
  StartCapturing();
}

void ApplyExportSetting::LoadMySound() {
  if (ExportController* ec = ExportController::instance) _LumoClip = ec->_CurrentAudioClip;
  IsSoundLoaded = true;
}

// ---- Particle ----

void ApplyExportSetting::LoadMyParticle() {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  if (ec->IsParticleRemove) {
    IsParticleInstantiated = true;
    return;
  }
  if (ec->_IsBundle) {
    startRoutine("particleBundle",
                 loadBundleParticle(ec->_currentParticleAssetBundle, ec->_particleObjectName));
    return;
  }
  bool placed = engine::guarded("Particle set-up failed: ", [&] {
    engine::Object* prefab = ec->_CurrentParticlePrefab.get();
    if (!prefab) throw std::runtime_error("no particle template");
    engine::Object* particle =
        orvel::placeInstance(*world(), *prefab, particlePlacement(), {&_CurrentParticle});
    if (!particle) throw std::runtime_error("the particle template gave no object");
    setUpParticle(*particle);
  });
  if (placed)
    IsParticleInstantiated = true;
  else
    failExport("the particle template could not be placed");
}

orvel::PlacementRequest ApplyExportSetting::particlePlacement() const {
  orvel::PlacementRequest how;
  how.parent = _ParticleParent.get();
  if (ExportController* ec = ExportController::instance) how.aspect = ec->CurrentSize;
  return how;
}

engine::Routine ApplyExportSetting::loadBundleParticle(std::shared_ptr<engine::Bundle> bundle,
                                                       std::string name) {
  if (!bundle || bundle->released()) {
    failExport(engine::cat("the particle bundle of '", name, "' is not open"));
    co_return;
  }
  orvel::PlacementRequest request = particlePlacement();
  request.bundle = bundle;
  request.objectName = name;
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, {}, &placement);
  co_await place;
  if (!placement.placed()) {
    failExport(placement.failure == orvel::Placement::Failure::Object
                   ? engine::cat("particle template '", name, "' not loaded: ", placement.detail)
                   : engine::cat("particle template '", name, "' could not be placed"));
    co_return;
  }
  bool placed = engine::guarded("Particle set-up failed: ", [&] {
    setUpParticle(*placement.instance);
    startRoutine("beatSetting", applyBeatSetting(placement.instance));
  });
  if (!placed) {
    failExport(engine::cat("particle template '", name, "' could not be placed"));
    co_return;
  }
  IsParticleInstantiated = true;
}

void ApplyExportSetting::setUpParticle(engine::Object& particle) {
  ExportController* ec = ExportController::instance;
  orvel::exportComposition().particle = &particle;
  auto* data = particle.getComponent<orvel::ParticleData>();
  if (!data || !ec) return;
  ApplyTexts(data);
  if (orvel::hasTemplateVariant(ec->CurrentSize))
    for (auto& cam : data->_Cameras)
      if (auto* c = cam.get())
        c->targetTexture = composition_ ? composition_ : compositionTexture(*ec, ec->CurrentSize);
}

engine::Routine ApplyExportSetting::applyBeatSetting(engine::Ref<engine::Object> particle) {
  co_await engine::seconds(0.01);
  engine::guarded("BEAT APPLIER === ", [&] {
    engine::Object* o = particle.get();
    orvel::BeatApplier* beats = orvel::BeatApplier::instance;
    if (!o || !beats) throw std::runtime_error(o ? "no beat applier" : "the particle is gone");
    auto* data = o->getComponent<orvel::ParticleData>();
    beats->ApplyBeatSettingForParticles(data);
    beats->SimulationController(data);
  });
}

void ApplyExportSetting::ApplyTexts(orvel::ParticleData* _myParticleData) {
  ExportController* ec = ExportController::instance;
  if (!_myParticleData || !ec) return;
  // Groups past a failure keep their template texts.
  engine::guarded("", [&] {
    const std::vector<std::string>& strings = ec->_myTextData_particle.data;
    for (std::size_t i = 0; i < _myParticleData->EditableText.size() && i < strings.size(); ++i) {
      for (auto& t : _myParticleData->EditableText[i]._Text) orvel::setText(t.get(), strings[i]);
      for (auto& t : _myParticleData->EditableText[i]._Lettrix) orvel::setText(t.get(), strings[i]);
    }
  });
}

// ---- Filter or transition ----

void ApplyExportSetting::LoadMyFilterOrTransition() {
  ExportController* ec = ExportController::instance;
  orvel::setActive(_VideoParent, false);
  if (!ec) return;
  if (!ec->_IsMultiTransaction) {
    startRoutine("LoadFilter", LoadFilter(ec->_CurrentThemePrefab));
  } else {
    IsLoadedManager = false;
    startRoutine("LoadTransition", LoadTransition(ec->_CurrentMultipleTransaction));
  }
}

engine::Routine ApplyExportSetting::placeTheme(std::shared_ptr<engine::TemplateObject> object,
                                               std::shared_ptr<engine::Bundle> bundle,
                                               std::string name, engine::Ref<engine::Object>* slot,
                                               orvel::Placement* out) {
  // The preview's template object when it is still whole; else the bundle it came from.
  orvel::PlacementRequest request;
  request.object = std::move(object);
  request.bundle = bundle && !bundle->released() ? bundle : nullptr;
  request.objectName = name;
  request.parent = _ThemeParent.get();
  if (ExportController* ec = ExportController::instance) request.aspect = ec->CurrentSize;
  if (!rootOf(request.object) && (!request.bundle || name.empty())) {
    out->error = "no template object and no open bundle";
    co_return;
  }
  engine::Routine place = orvel::placeTemplate(world(), request, {slot}, out);
  co_await place;
  if (out->failure == orvel::Placement::Failure::Object)
    engine::log::error(engine::cat("Template '", name, "' not loaded: ", out->detail));
}

engine::Routine ApplyExportSetting::LoadFilter(std::shared_ptr<engine::TemplateObject> Filter) {
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (!ec) co_return;
  if (Filter || !ec->_CurrentFilterPrefabName.empty()) {
    orvel::Placement placement;
    engine::Routine place = placeTheme(Filter, ec->_CurrentFilterBundle,
                                       ec->_CurrentFilterPrefabName, &_CurrentTheme, &placement);
    co_await place;
    if (!placement.placed()) {
      failExport(
          engine::cat("the filter template '", ec->_CurrentFilterPrefabName, "' is not available"));
      co_return;
    }
    if (!engine::guarded("Filter set-up failed: ",
                         [&] { setUpFilter(*placement.instance, *ec); })) {
      failExport("the filter template could not be placed");
      co_return;
    }
  }
  auto frame = LoadFrameIfSelected();
  co_await frame;
  IsFilterOrTransitionGenerated = true;
}

void ApplyExportSetting::setUpFilter(engine::Object& theme, ExportController& ec) {
  orvel::exportComposition().theme = &theme;
  auto* data = theme.getComponent<orvel::FilterData>();
  std::vector<orvel::UserImageList>* lists = data ? data->imageLists(ec.CurrentSize) : nullptr;
  if (!lists) return;
  for (auto& list : *lists)
    for (auto& ref : list._Images) {
      auto* image = dynamic_cast<engine::UiImage*>(ref.get());
      if (!image) continue;
      if (ec._UserImage) image->sprite = ec._UserImage;
      if (data->AssignLight) image->material = ec._LightMaterial;
    }
}

engine::Routine ApplyExportSetting::LoadTransition(
    std::shared_ptr<engine::TemplateObject> Transition) {
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (!ec) co_return;
  orvel::Placement placement;
  engine::Routine place =
      placeTheme(Transition, ec->_CurrentTransitionBundle, ec->_CurrentTransitionPrefabname,
                 &CurrentMultipleImageTemplate, &placement);
  co_await place;
  if (!placement.placed()) {
    failExport(engine::cat("the transition template '", ec->_CurrentTransitionPrefabname,
                           "' is not available"));
    co_return;
  }
  if (!engine::guarded("Transition set-up failed: ",
                       [&] { setUpTransition(*placement.instance, *ec); })) {
    failExport("the transition template could not be placed");
    co_return;
  }
  auto frame = LoadFrameIfSelected();
  co_await frame;
  IsFilterOrTransitionGenerated = true;
}

void ApplyExportSetting::setUpTransition(engine::Object& theme, ExportController& ec) {
  orvel::exportComposition().multiple = &theme;
  auto* manager = theme.getComponent<orvel::MultipleImageManager>();
  _manager = manager;
  if (std::vector<orvel::ImageData>* slots = manager ? manager->slots(ec.CurrentSize) : nullptr)
    // Slots beyond the user's photos keep their template images.
    for (std::size_t i = 0; i < slots->size() && i < ec._UserImages.size(); ++i)
      for (auto& ref : (*slots)[i]._Image)
        if (auto* image = dynamic_cast<engine::UiImage*>(ref.get()))
          image->sprite = ec._UserImages[i];
  IsLoadedManager = true;
}

// ---- Frame ----

engine::Routine ApplyExportSetting::LoadFrameIfSelected() {
  ExportController* ec = ExportController::instance;
  if (!ec || !ec->_IsFrameSelected) co_return;
  auto frame = loadFrame(ec->_CurrentFrame, ec->_FramePrefabName);
  co_await frame;
}

engine::Routine ApplyExportSetting::loadFrame(std::shared_ptr<engine::Bundle> bundle,
                                              std::string name) {
  // A frame that cannot be rebuilt is logged; the composition records without it.
  if (!bundle || bundle->released()) {
    engine::log::error(engine::cat("Frame '", name, "': its bundle is not open"));
    co_return;
  }
  orvel::PlacementRequest request;
  request.bundle = bundle;
  request.objectName = name;
  request.parent = FrameParent.get();
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, {}, &placement);
  co_await place;
  if (!placement.placed())
    engine::log::error(engine::cat("Frame '", name, "' not loaded: ", placement.detail));
}

// ---- Texts, stickers, video placement ----

void ApplyExportSetting::ApplayText() {
  ShowToast* state = ShowToast::instance;
  if (auto* parent = textParent.get()) parent->transform().setLocalScale(engine::Vec3::one());
  if (state) {
    for (const orvel::TextExportData& record : state->textData) {
      engine::Object* holder = makeHolder(textParent.get());
      holder->transform().setLocalPosition({record.textPosition.x, record.textPosition.y, 0});
      holder->transform().setRotation(record.Rotation);
      holder->transform().setLocalScale(record.localScale);
      holder->transform().setRectSize(record.textSize);
      engine::Object* copy = placeInHolder(record.textObject, *holder);
      if (auto* edit = copy->getComponent<orvel::EditTextData>(); edit && !edit->_Text.empty()) {
        engine::Object* style = edit->_TextStyleGameObject.get();
        const float size = static_cast<float>(record._TextSize);
        if (edit->_Text[0]._Text.empty()) {
          // The text-mesh text of the style object: any text component that is not plain UI text.
          for (std::size_t i = 0; style && i < style->componentCount(); ++i)
            if (!dynamic_cast<engine::UiText*>(style->component(i)) &&
                orvel::setFloatField(style->component(i), "fontSize", size))
              break;
        } else if (auto* plain = style ? style->getComponent<engine::UiText>() : nullptr) {
          plain->fontSize = size;
        }
      }
      _NewTextData = orvel::TextData{};
      _NewTextData.data = {record._TextString};
      SetText(_NewTextData, copy);
    }
  }
  applySticker();
}

engine::Object* ApplyExportSetting::makeHolder(engine::Object* parent) {
  engine::Object* tmpl = textSizeObject.get();
  if (!tmpl) throw std::runtime_error("no holder template (textSizeObject) in the scene");
  if (!parent) throw std::runtime_error("no parent for the holder");
  engine::Object* holder = world()->instantiate(*tmpl, parent, false);
  if (!holder) throw std::runtime_error("the holder template gave no object");
  holder->setActive(true);
  return holder;
}

engine::Object* ApplyExportSetting::placeInHolder(
    const std::shared_ptr<engine::TemplateObject>& tmpl, engine::Object& holder) {
  const engine::Object* root = rootOf(tmpl);
  if (!root) throw std::runtime_error("an exported text or sticker has no template");
  // Under the holder with the template's own local placement: the holder carries where the user
  // left it, so the copy sits exactly there (a copy made at the holder's world position and
  // then given the holder keeping that position as its local one would be off by it).
  engine::Object* copy = world()->instantiate(*root, &holder, false);
  if (!copy) throw std::runtime_error("a text or sticker template gave no object");
  copy->setActive(true);
  return copy;
}

void ApplyExportSetting::SetText(const orvel::TextData& _myTextList, engine::Object* textobject) {
  auto* edit = textobject ? textobject->getComponent<orvel::EditTextData>() : nullptr;
  if (!edit) return;
  for (std::size_t i = 0; i < edit->_Text.size() && i < _myTextList.data.size(); ++i) {
    for (auto& t : edit->_Text[i]._Text) orvel::setText(t.get(), _myTextList.data[i]);
    for (auto& t : edit->_Text[i]._Lettrix) orvel::setText(t.get(), _myTextList.data[i]);
  }
}

void ApplyExportSetting::applySticker() {
  ShowToast* state = ShowToast::instance;
  if (auto* parent = StickerParent.get()) parent->transform().setLocalScale(engine::Vec3::one());
  if (state) {
    for (const orvel::StickerExportData& record : state->StickerData) {
      engine::Object* holder = makeHolder(StickerParent.get());
      holder->transform().setLocalPosition(
          {record.Sticker_Position.x, record.Sticker_Position.y, 0});
      holder->transform().setRotation(record.Sticker_Rotation);
      holder->transform().setLocalScale(record.Sticker_localScale);
      placeInHolder(record.StickerObject, *holder);
    }
  }
  applyVideoPosition();
}

void ApplyExportSetting::applyVideoPosition() {
  ExportController* ec = ExportController::instance;
  engine::UiRawImage* original = _SetOriginal.get();
  if (!ec || !original) return;
  auto& t = original->transform();
  t.setLocalPosition({ec->Video_Position.x, ec->Video_Position.y, 0});
  t.setRotation(
      {ec->Video_Rotation.x, ec->Video_Rotation.y, ec->Video_Rotation.z, ec->Video_Rotation.w});
  t.setLocalScale(ec->Video_localScale);
}

// ---- Recording ----

std::vector<float> ApplyExportSetting::ManageTransaction(float NoOfImages, float ClipLength) {
  return {NoOfImages, ClipLength, ClipLength / NoOfImages};
}

void ApplyExportSetting::RestartTransactionInPrafab() {
  engine::Object* tmpl = CurrentMultipleImageTemplate.get();
  orvel::MultipleImageManager* manager = _manager.get();
  ExportController* ec = ExportController::instance;
  if (!tmpl || !manager || !ec) return;
  engine::Animator* animator = manager->animator(ec->CurrentSize);
  if (!animator) return;
  animator->play("Image0");
  manager->stop = false;
  manager->setup(
      ManageTransaction(static_cast<float>(ec->_UserImages.size()), ec->endTime - ec->startTime));
  for (int i = 0; i < 5; ++i) animator->setBool(engine::cat("Image", i), false);
}

void ApplyExportSetting::StartCapturing() {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  RestartTransactionInPrafab();
  // The particles start with the song, as the preview's do, not with their load some frames ago.
  const orvel::ExportComposition& built = orvel::exportComposition();
  for (const engine::Ref<engine::Object>* placed : {&built.particle, &built.theme, &built.multiple})
    orvel::restartParticles(placed->get());
  VarnexLumo::ReplayCam* recorder = VarnexLumo::ReplayCam::instance;
  if (!recorder) {
    failExport("there is no recorder in the export scene");
    return;
  }
  recorder->StartRecording(ec->AudioPath, VarnexLumo::ReplayCam::persistentDataPath());
  if (auto* capture = Lumo::CaptureController::instance) capture->IsCapturing = true;
  const bool video = orvel::currentCompositionKind() == orvel::CompositionKind::UserVideo;
  if (video) startVideoRange(*ec);
  // The timers count from the next frame's step: this frame's picture is the first one recorded.
  startFrame_ = world()->clock().frameCount();
  startCountdown(video ? ec->TotalVideoLength : ec->endTime - ec->startTime);
  // A video that keeps its own sound plays silence in the song's place for exactly its range.
  const bool ownSound = video && !ec->isStorageSound;
  const double soundStart = ownSound ? 0 : ec->startTime;
  if (auto* song = _Audio.get()) song->setTime(soundStart);
  CurrentSoundTime = static_cast<float>(soundStart);
  songStart_ = soundStart;
  songCut_.start(ownSound ? static_cast<double>(ec->TotalVideoLength)
                          : static_cast<double>(ec->endTime) - ec->startTime);
  isSoundPlaying = true;
  orvel::setActive(MainLoader, true);
  orvel::setActive(DataLoaders, false);
}

void ApplyExportSetting::startCountdown(float seconds) {
  TotalLength = CurrentTime = seconds;
  countdown_.start(TotalLength);
  startCalculate = true;
  reportedPercent_ = -1;
}

// ---- Each frame ----

void ApplyExportSetting::update() {
  ExportController* ec = ExportController::instance;
  ShowToast* state = ShowToast::instance;
  const bool started = world()->clock().frameCount() != startFrame_;
  if (startCalculate) {
    if (started) countdown_.advance(world()->clock().deltaTime());
    CurrentTime = static_cast<float>(countdown_.remaining());
    // A length of zero or less is done at once; the countdown ends on the frame nearest its end.
    const bool done = TotalLength <= 0 || countdown_.done();
    // The allowance keeps the double sum of frame times (6 s is 5.9999999 s after 180 steps)
    // from truncating a whole percent away.
    int percent =
        done ? 100 : static_cast<int>(std::floor(countdown_.elapsed() * 100 / TotalLength + 1e-7));
    orvel::setText(_Percentage.get(), engine::cat(percent, "%"));
    if (percent != reportedPercent_) {
      // The host's own progress display: at most one call per whole percent.
      reportedPercent_ = percent;
      orvel::hostCall("ExportProgress",
                      {engine::cat(percent), engine::cat(done ? TotalLength : countdown_.elapsed()),
                       engine::cat(TotalLength)});
    }
    if (auto* fill = Loader.get())
      fill->fillAmount = done ? 1 : static_cast<float>(countdown_.elapsed() / TotalLength);
    if (done) VideoReadyNow = true;
  }
  if (VideoReadyNow && !stopIssued_) {
    stopIssued_ = true;
    startCalculate = false;
    const orvel::CompositionKind kind = orvel::currentCompositionKind();
    if (kind == orvel::CompositionKind::Drip) {
      if (auto* recorder = VarnexLumo::ReplayCam::instance)
        recorder->StopRecording(state->AudioPath, VarnexLumo::ReplayCam::persistentDataPath(),
                                recorder->CurrentFileName);
    } else if (kind == orvel::CompositionKind::UserVideo) {
      if (auto* capture = Lumo::CaptureController::instance) capture->StopCapture();
    }
  }
  const orvel::CompositionKind kind = orvel::currentCompositionKind();
  const bool ownTimer =
      kind == orvel::CompositionKind::Slideshow || kind == orvel::CompositionKind::FastTransition;
  if (!ownTimer && isSoundPlaying && ec) {
    // This frame's step counts before the comparison: the song has played it by now, and the
    // stop must come on the frame the cut ends, not one later (the recording would run over).
    if (!songCut_.done() && started) songCut_.advance(world()->clock().deltaTime());
    CurrentSoundTime = static_cast<float>(songStart_ + songCut_.elapsed());
    if (songCut_.done()) {
      isSoundPlaying = false;
      if (auto* song = _Audio.get()) song->stop();
    }
  }
}

// ---- Leaving ----

void ApplyExportSetting::ChangeScene() {
  if (ShowToast* state = ShowToast::instance) state->isGotoPlayer = true;
  if (ExportController* ec = ExportController::instance) ec->_UserImage = nullptr;
  if (auto* cleanup = orvel::AddAudioLoding::instance) cleanup->addAudioSuccessTovan("");
  if (auto* scenes = engine::SceneManager::current()) scenes->loadSceneAsync("_PreviewScreen");
}

// Every stage that can fail runs before the recording starts, so no file is begun, let alone
// named: the waiting routines see the failure and end.
void ApplyExportSetting::failExport(const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  engine::log::error(engine::cat("Export failed: ", reason));
  orvel::hostCall("ExportFailed", {reason});
  startCalculate = false;
  isSoundPlaying = false;
  if (auto* capture = Lumo::CaptureController::instance) capture->IsCapturing = false;
  if (auto* song = _Audio.get()) song->stop();
  for (engine::Ref<engine::Object>* panel : {&_LoadingPanel, &MainLoader, &DataLoaders})
    orvel::setActive(*panel, false);
  orvel::setActive(FillMusicText, false);
  orvel::setActive(plaeseWaitText, false);
  orvel::setActive(NextButton, true);
}

}  // namespace Lumo
