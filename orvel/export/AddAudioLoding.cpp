#include "orvel/export/AddAudioLoding.h"

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ShowToast.h"

namespace orvel {

AddAudioLoding* AddAudioLoding::instance = nullptr;

void AddAudioLoding::reflect(engine::TypeBuilder<AddAudioLoding>& t) {
  t.method("addAudioSuccess", &AddAudioLoding::addAudioSuccess)
      .method("addAudioSuccessTovan", &AddAudioLoding::addAudioSuccessTovan)
      .method("addAudioFail", &AddAudioLoding::addAudioFail);
}

void AddAudioLoding::awake() {
  if (instance && instance != this) {
    world()->destroy(&object());
    return;
  }
  instance = this;
  world()->dontDestroyOnLoad(&object());
}

void AddAudioLoding::onDestroy() {
  if (instance == this) instance = nullptr;
}

void AddAudioLoding::addAudioSuccess(std::string) { engine::log::info("addAudioSuccess"); }

void AddAudioLoding::addAudioSuccessTovan(std::string) {
  // Each clean-up runs to its end on its own: starting one never cuts another short.
  startRoutine("waitforCardpath", waitforCardpath());
}

void AddAudioLoding::addAudioFail(std::string) {}

// Waits in real time: the host's answer may arrive while the preview is paused (time scale 0),
// and the clean-up must not wait for the user to resume.
engine::Routine AddAudioLoding::waitforCardpath() {
  co_await engine::realSeconds(0.5);
  ShowToast* state = ShowToast::instance;
  std::string path = state ? engine::cat(state->videoDir, state->videoOutputPath) : std::string();
  hostCall("RefressGellary", {path}, "");
  ExportController* ec = ExportController::instance;
  if (state) {
    state->AudioPath.clear();
    state->SDCardorDefalt = "0";
    state->isDripSlideshow = false;
    state->isPhotoSlideshow = false;
  }
  if (ec) {
    ec->isStorageSound = false;
    ec->IsExport = false;
    ec->IsSelectedVideo = false;
    engine::guarded("", [&] {
      if (ec->_currentParticleAssetBundle) ec->_currentParticleAssetBundle->release(true);
    });
  }
  co_await engine::realSeconds(0.5);
}

}  // namespace orvel
