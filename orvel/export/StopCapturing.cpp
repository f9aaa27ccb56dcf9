/*
 * Ends a run through `stopCaptur`, which is also registered by name with the type system. The name
 * of the active scene picks the branch: outside the preview scene the song is silenced before the
 * recording driver is told to stop, while in the preview the world's clock is frozen.
 */
#include "orvel/export/StopCapturing.h"

#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ReplayCam.h"

namespace Memora {

StopCapturing* StopCapturing::instance = nullptr;

void StopCapturing::reflect(engine::TypeBuilder<StopCapturing>& t) {
  t.method("stopCaptur", &StopCapturing::stopCaptur);
}

void StopCapturing::awake() {
  // The first one awake keeps the slot; a later one doesn't replace it.
  if (!instance) instance = this;
}

void StopCapturing::onDestroy() {
  // Only the holder clears the slot, so destroying a second one leaves the first reachable.
  if (instance == this) instance = nullptr;
}

void StopCapturing::stopCaptur() {
  engine::World* w = world();
  if (!w) return;
  if (w->activeScene().name() != "_PreviewScreen") {
    // The export scene: a photo-slideshow recording reached the end of its theme.
    engine::guarded("Audio Ex : ", [] {
      VarnexLumo::ReplayCam* cam = VarnexLumo::ReplayCam::instance;
      if (!cam) throw std::runtime_error("no recording driver in the scene");
      if (engine::AudioSource* mic = cam->microphoneSource.get()) {
        mic->setMute(true);
        mic->stop();
      }
      orvel::ShowToast* st = orvel::ShowToast::instance;
      // Without a ShowToast the audio path is just empty, and the recording is still stopped.
      cam->StopRecording(st ? st->AudioPath : "", VarnexLumo::ReplayCam::persistentDataPath(), cam->CurrentFileName);
    });
    return;
  }
  // The preview scene: a slideshow preview reached its end, and holds there.
  w->clock().setTimeScale(0);
  engine::guarded("Slideshow StopAnim : ", [] {
    throw std::runtime_error("the photo slideshow preview (its song timer and replay display) is not available");
  });
}

}  // namespace Memora
