#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/detail/AssemblerParts.h"

#include <cmath>
#include <stdexcept>
#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/SceneManager.h"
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
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/core/VideoEffectTarget.h"
#include "orvel/export/AddAudioLoding.h"
#include "orvel/export/CaptureController.h"
#include "orvel/export/ReplayCam.h"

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
  // The preview's scene went with the load, but the asset caches keep what it decoded (its
  // built-in song, about 10 MB, even when the user's song plays) until the next clean-up: what
  // the export uses is held by the export state, and the recording is the peak of the run.
  orvel::CleanMomory();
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
  std::shared_ptr<engine::RenderTexture>* vrt = &orvel::videoEffectTexture(ec, aspect);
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

void ApplyExportSetting::showProgress(double elapsed, double total, bool done) {
  // The allowance keeps the double sum of frame times (6 s is 5.9999999 s after 180 steps)
  // from truncating a whole percent away.
  const int percent = done ? 100 : static_cast<int>(std::floor(elapsed * 100 / total + 1e-7));
  orvel::setText(_Percentage.get(), engine::cat(percent, "%"));
  if (percent != reportedPercent_) {
    // The host's own progress display: at most one call per whole percent.
    reportedPercent_ = percent;
    orvel::hostCall("ExportProgress", {engine::cat(percent), engine::cat(done ? total : elapsed),
                                       engine::cat(total)});
  }
  if (auto* fill = Loader.get()) fill->fillAmount = done ? 1 : static_cast<float>(elapsed / total);
}

void ApplyExportSetting::update() {
  ExportController* ec = ExportController::instance;
  ShowToast* state = ShowToast::instance;
  const bool started = world()->clock().frameCount() != startFrame_;
  if (startCalculate) {
    if (started) countdown_.advance(world()->clock().deltaTime());
    CurrentTime = static_cast<float>(countdown_.remaining());
    // A length of zero or less is done at once; the countdown ends on the frame nearest its end.
    const bool done = TotalLength <= 0 || countdown_.done();
    showProgress(countdown_.elapsed(), TotalLength, done);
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
