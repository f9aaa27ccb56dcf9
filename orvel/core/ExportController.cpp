#include "orvel/core/ExportController.h"

#include "engine/bundle/Bundle.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace orvel {

ExportController* ExportController::instance = nullptr;

Aspect currentAspect() {
  return ExportController::instance ? ExportController::instance->CurrentSize : Aspect::Portrait;
}

void ExportController::awake() {
  if (instance && instance != this) {
    // A later copy (the preview scene loaded again): the first one and its values stay.
    world()->destroy(&object());
    return;
  }
  instance = this;
  world()->dontDestroyOnLoad(&object());
  resetStep_ = ResetStep(ResetStage::ExportState, "export state", [this] {
    _IsMultiTransaction = false;
    CurrentSize = Aspect::Portrait;
    isStorageSound = false;
    AudioPath.clear();
    IsSelectedVideo = false;
    _UserImages.clear();
    _myTextData_Title = TextData{};
  });
}

void ExportController::onDestroy() {
  if (instance == this) instance = nullptr;
}

void ExportController::reflect(engine::TypeBuilder<ExportController>& t) {
  // What the scene sets; everything else is set at run time by the preview and read by export.
  t.field("CurrentSize", &ExportController::CurrentSize)
      .field("VideoQuality", &ExportController::VideoQuality)
      .field("_CurrentParticlePrefab", &ExportController::_CurrentParticlePrefab)
      .field("_LightMaterial", &ExportController::_LightMaterial)
      .field("Userlanguage", &ExportController::Userlanguage);
}

}  // namespace orvel
