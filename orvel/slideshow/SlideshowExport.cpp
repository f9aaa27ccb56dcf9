/*
 * Runs the start of a slideshow export as a coroutine. It rebuilds the kept theme, starts the
 * recorder, shows the loader and begins the countdown, in that order. A missing theme, a failed
 * rebuild or a missing recorder ends it through failExport before recording starts.
 */
#include "orvel/slideshow/SlideshowExport.h"

#include "engine/scene/Routine.h"
#include "engine/scene/World.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/ReplayCam.h"
#include "orvel/slideshow/SlideshowTheme.h"
#include "orvel/slideshow/VideoProgressManager.h"

namespace orvel {
namespace {

engine::Routine loadSlideshowTheme(Lumo::ApplyExportSetting& assembler) {
  co_await engine::nextFrame();
  ShowToast* state = ShowToast::instance;
  if (!state || !state->SpamMovieTheme) {
    assembler.failExport("the slideshow theme is not available");
    co_return;
  }
  // The theme computes its running time and places the photos as it is built.
  if (!rebuildSlideshowTheme(*assembler.world())) {
    assembler.failExport("the slideshow theme could not be placed");
    co_return;
  }
  VarnexLumo::ReplayCam* recorder = VarnexLumo::ReplayCam::instance;
  if (!recorder) {
    assembler.failExport("there is no recorder in the export scene");
    co_return;
  }
  recorder->StartRecording(state->MovieAudioPath, VarnexLumo::ReplayCam::persistentDataPath());
  setActive(assembler.MainLoader, true);
  // Read only after the rebuild, because the new theme writes this total while it is built. It is
  // a whole number, so a theme of 12.8 seconds counts down from 12.
  const auto length = static_cast<float>(state->totalThemeTime);
  assembler.startCountdown(length);
  if (auto* progress = Lumo::VideoProgressManager::instance) progress->begin(length);
}

}  // namespace

void assembleSlideshowExport(Lumo::ApplyExportSetting& assembler) {
  assembler.startRoutine("LoadSlideshowTheme", loadSlideshowTheme(assembler));
}

}  // namespace orvel
