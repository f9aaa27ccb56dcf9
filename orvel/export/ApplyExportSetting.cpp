#include "orvel/export/ApplyExportSetting.h"

#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSource.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/doc/DocumentLoader.h"
#include "orvel/core/TemplateRoots.h"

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

void ApplyExportSetting::awake() { instance = this; }
void ApplyExportSetting::onDestroy() {
  if (instance == this) instance = nullptr;
}
void ApplyExportSetting::start() {}
void ApplyExportSetting::update() {}
void ApplyExportSetting::LoadLumoMusic() {}
void ApplyExportSetting::GenerateVideoEffect(std::shared_ptr<engine::TemplateObject>) {}
void ApplyExportSetting::LoadVideo(std::string) {}
void ApplyExportSetting::StartCapturing() {}
void ApplyExportSetting::LoadMySound() {}
void ApplyExportSetting::LoadMyFilterOrTransition() {}
void ApplyExportSetting::LoadMyParticle() {}
void ApplyExportSetting::RestartTransactionInPrafab() {}
void ApplyExportSetting::ApplyTexts(orvel::ParticleData*) {}
void ApplyExportSetting::ApplayText() {}
void ApplyExportSetting::SetText(const orvel::TextData&, engine::Object*) {}
void ApplyExportSetting::applySticker() {}
void ApplyExportSetting::applyVideoPosition() {}
void ApplyExportSetting::ChangeScene() {}
std::vector<float> ApplyExportSetting::ManageTransaction(float n, float len) { return {n, len, len / n}; }
void ApplyExportSetting::failExport(const std::string&) {}

}  // namespace Lumo
