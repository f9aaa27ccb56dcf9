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

AspectSize aspectPixels(const std::string& code) {
  if (code == "0") return {720, 1280};
  if (code == "1") return {720, 900};
  if (code == "2") return {720, 720};
  if (code == "3") return {1280, 720};
  return {};
}

bool isTemplateAspect(const std::string& code) { return code == "0" || code == "1" || code == "2"; }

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
    // Moved in: copying a literal here trips g++ 12's -Wrestrict false positive.
    CurrentSize = std::string("0");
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
