#include "orvel/export/Capture.h"

namespace Lumo {

Capture* Capture::instance = nullptr;

void Capture::reflect(engine::TypeBuilder<Capture>& t) {
  t.field("videoWidth", &Capture::videoWidth)
      .field("videoHeight", &Capture::videoHeight)
      .field("videoFrameRate", &Capture::videoFrameRate)
      .field("videoBitRate", &Capture::videoBitRate);
}

void Capture::awake() { instance = this; }
void Capture::onDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace Lumo
