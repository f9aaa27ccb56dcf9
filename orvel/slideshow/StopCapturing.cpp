/*
 * Handles the moment a slideshow theme ends, with the active scene's name deciding what that
 * means. Outside the preview scene it silences the microphone source and stops the recording. In
 * the preview scene it freezes the clock, stops the song and offers a replay, then a short routine
 * puts the seek bar into its end state. Each step has its own guard, so a missing part does not
 * hold back the later ones.
 */
#include "orvel/slideshow/StopCapturing.h"

#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"

namespace Memora {

StopCapturing* StopCapturing::instance = nullptr;

void StopCapturing::reflect(engine::TypeBuilder<StopCapturing>& t) {
  t.method("stopCaptur", &StopCapturing::stopCaptur);
}

void StopCapturing::awake() {
  // The first one to wake keeps the pointer; a second does not replace it.
  if (!instance) instance = this;
}

void StopCapturing::onDestroy() {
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
      // The source is optional: without one, the recording is still stopped.
      if (engine::AudioSource* mic = cam->microphoneSource.get()) {
        mic->setMute(true);
        mic->stop();
      }
      orvel::ShowToast* st = orvel::ShowToast::instance;
      cam->StopRecording(st ? st->AudioPath : "", VarnexLumo::ReplayCam::persistentDataPath(),
                         cam->CurrentFileName);
    });
    return;
  }
  // The preview scene: a slideshow preview reached its end, and holds there until replayed.
  w->clock().setTimeScale(0);
  engine::guarded("Audio Ex : ", [] {
    orvel::MusicSelectFromSDCard* music = orvel::MusicSelectFromSDCard::instance;
    if (!music) throw std::runtime_error("no slideshow song player in the scene");
    // Flag and time are reset before the player is stopped, so the song state reads as not
    // playing, at second 0, even if stopPlayer fails.
    music->isSoundPlaying = false;
    music->CurrentSoundTime = 0;
    music->stopPlayer();
  });
  // Guarded apart from the music, so the replay button appears even when there is no song player.
  engine::guarded("Slideshow StopAnim : ", [] {
    orvel::SettingController* settings = orvel::SettingController::instance;
    if (!settings) throw std::runtime_error("no preview settings in the scene");
    settings->isThemeComplate = true;
    if (engine::Object* replay = settings->ReplayButton_MainPreview.get()) replay->setActive(true);
  });
  startRoutine("WaitforSliderComplete", showComplete());
}

engine::Routine StopCapturing::showComplete() {
  // The wait counts real seconds because stopCaptur has already set the time scale to 0.
  co_await engine::realSeconds(0);
  engine::guarded("Slideshow StopAnim : ", [this] {
    if (orvel::SeekbarManager* bar = orvel::SeekbarManager::instance) {
      // Time counting is switched off first, then the bar is filled and the current time copies
      // the total time's text, so both labels read exactly the same.
      bar->startTimeCalculation = false;
      if (engine::UiImage* fill = bar->VideoBar.get()) fill->fillAmount = 1;
      orvel::setText(bar->_CurrentTime.get(), orvel::getText(bar->_TotalTime.get()));
    }
    if (orvel::SettingController* settings = orvel::SettingController::instance)
      if (engine::Object* replay = settings->ReplayButton_MainPreview.get())
        replay->setActive(true);
    // Repeats the freeze from stopCaptur, so the preview holds even if the clock was started again
    // before this routine resumed.
    world()->clock().setTimeScale(0);
  });
}

}  // namespace Memora
