#include "orvel/export/Capture.h"

#include "engine/core/Log.h"
#include "engine/scene/TypeBuilder.h"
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
  int quality =
      orvel::ExportController::instance ? orvel::ExportController::instance->VideoQuality : 0;
  if (quality == 720 || quality == 480 || quality == 360) {
    videoWidth = quality;
    videoHeight = quality == 720 ? 1280 : quality == 480 ? 854 : 640;
  }
  // The capture class lives in the host's Java side; a desktop host has none, so the set-up ends
  // here with capturingObject 0 and isRunning false.
  engine::log::warning(
      "Err : the host capture class com/root/bridge/Capturing is not available (this host runs no "
      "Java)");
}

void Capture::onDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace Lumo
