// Ends template and video recordings: once the export song stops while capturing, it stops the
// recording exactly once and clears the exported text records.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace Lumo {

class CaptureController : public engine::Component {
 public:
  static CaptureController* instance;

  // Set by the export assembler when the recording starts.
  bool IsCapturing = false;
  // True until the one stop this component issues.
  bool isCapturedComplete = true;

  void awake() override;
  // After every update: the assembler stops the song in its update, and the recording ends in
  // that same frame whichever of the two updates runs first.
  void lateUpdate() override;
  void onDestroy() override;

  // Stops a template or video recording (slideshows end by other paths); failures are ignored.
  void StopCapture();

  static void reflect(engine::TypeBuilder<CaptureController>& t);
};

}  // namespace Lumo
