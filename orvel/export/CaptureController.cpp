#include "orvel/export/CaptureController.h"

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/ReplayCam.h"

namespace Lumo {

CaptureController* CaptureController::instance = nullptr;

void CaptureController::reflect(engine::TypeBuilder<CaptureController>& t) {
  t.field("IsCapturing", &CaptureController::IsCapturing)
      .field("isCapturedComplete", &CaptureController::isCapturedComplete);
  t.method("StopCapture", &CaptureController::StopCapture);
}

void CaptureController::awake() {
  if (!instance) instance = this;
  isCapturedComplete = true;
}

void CaptureController::onDestroy() {
  if (instance == this) instance = nullptr;
}

void CaptureController::lateUpdate() {
  if (!IsCapturing || !isCapturedComplete) return;
  ApplyExportSetting* a = ApplyExportSetting::instance;
  engine::AudioSource* song = a ? a->_Audio.get() : nullptr;
  // Without the assembler's song there is nothing whose end to wait for.
  if (!song || song->isPlaying()) return;
  StopCapture();
  if (auto* ec = orvel::ExportController::instance) {
    ec->_myTextData_particle.data = {};
    ec->_myTextData_Title.data = {};
  }
  isCapturedComplete = false;
}

void CaptureController::StopCapture() {
  orvel::ShowToast* st = orvel::ShowToast::instance;
  // Slideshows end through their theme or the assembler's countdown.
  const orvel::CompositionKind kind = orvel::currentCompositionKind();
  if (kind == orvel::CompositionKind::Slideshow || kind == orvel::CompositionKind::Drip) return;
  try {
    if (auto* cam = VarnexLumo::ReplayCam::instance)
      cam->StopRecording(st ? st->AudioPath : "", VarnexLumo::ReplayCam::persistentDataPath(),
                         cam->CurrentFileName);
  } catch (...) {
    // A failed stop is not reported: the export goes on to its end display either way.
  }
}

}  // namespace Lumo
