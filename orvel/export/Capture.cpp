#include "orvel/export/Capture.h"

#include "engine/core/Log.h"
#include "orvel/core/ExportController.h"

namespace Lumo {

Capture* Capture::instance = nullptr;

void Capture::reflect(engine::TypeBuilder<Capture>& t) {
  t.field("videoWidth", &Capture::videoWidth)
      .field("videoHeight", &Capture::videoHeight)
      .field("videoFrameRate", &Capture::videoFrameRate)
      .field("videoBitRate", &Capture::videoBitRate)
      .field("videoDir", &Capture::videoDir);
}

void Capture::awake() {
  instance = this;
  int quality = orvel::ExportController::instance ? orvel::ExportController::instance->VideoQuality : 0;
  switch (quality) {
    case 720: videoWidth = 720, videoHeight = 1280; break;
    case 480: videoWidth = 480, videoHeight = 854; break;
    case 360: videoWidth = 360, videoHeight = 640; break;
    default: break;
  }
  // The capture class lives in the host's Java side; a desktop host has none, so the set-up ends
  // here with capturingObject 0 and isRunning false.
  engine::log::warning(
      "Err : the host capture class com/root/bridge/Capturing is not available (this host runs no Java)");
}

void Capture::onDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace Lumo
