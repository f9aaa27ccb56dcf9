#include "orvel/export/CaptureController.h"

namespace Lumo {

CaptureController* CaptureController::instance = nullptr;

void CaptureController::reflect(engine::TypeBuilder<CaptureController>& t) {
  t.field("IsCapturing", &CaptureController::IsCapturing)
      .field("isCapturedComplete", &CaptureController::isCapturedComplete);
  t.method("StopCapture", &CaptureController::StopCapture);
}

void CaptureController::awake() {
  if (!instance) instance = this;
}
void CaptureController::update() {}
void CaptureController::onDestroy() {
  if (instance == this) instance = nullptr;
}
void CaptureController::StopCapture() {}

}  // namespace Lumo
