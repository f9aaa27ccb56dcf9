/*
 * Keeps one surviving component for the preview state and passes toasts to the host. awake claims
 * the static instance pointer and registers the reset of the song source; onDestroy gives the
 * pointer up.
 */
#include "orvel/core/ShowToast.h"

#include "engine/core/Log.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/HostCalls.h"

namespace orvel {

ShowToast* ShowToast::instance = nullptr;

void ShowToast::reflect(engine::TypeBuilder<ShowToast>& t) {
  t.field("videoDir", &ShowToast::videoDir);
}

void ShowToast::awake() {
  if (instance && instance != this) {
    world()->destroy(&object());
    return;
  }
  instance = this;
  world()->dontDestroyOnLoad(&object());
  // The step captures this, which is sound because the member removes it when the component is
  // destroyed.
  resetStep_ = ResetStep(ResetStage::ExportState, "preview state", [this] {
    AudioPath.clear();
    SDCardorDefalt = "0";
  });
  isGotoPlayer = false;
  isFirstTimeLaunch = true;
  SDCardorDefalt = "0";
}

void ShowToast::onDestroy() {
  // A duplicate being destroyed must not clear the survivor's pointer.
  if (instance == this) instance = nullptr;
}

void ShowToast::showToastOnUiThread(const std::string& text) {
  toastString = text;
  engine::log::info(engine::cat("Toast: ", text));
  hostCall("showToast", {text}, "Toast not shown: ");
}

}  // namespace orvel
