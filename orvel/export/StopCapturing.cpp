#include "orvel/export/StopCapturing.h"

namespace Memora {

StopCapturing* StopCapturing::instance = nullptr;

void StopCapturing::reflect(engine::TypeBuilder<StopCapturing>& t) {
  t.method("stopCaptur", &StopCapturing::stopCaptur);
}

void StopCapturing::awake() {
  if (!instance) instance = this;
}
void StopCapturing::onDestroy() {
  if (instance == this) instance = nullptr;
}
void StopCapturing::stopCaptur() {}

}  // namespace Memora
