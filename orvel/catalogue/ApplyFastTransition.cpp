/*
 * Records a fast transition in the export scene. TransitionData stores the hand-over and starts
 * templateRoutine, which places the template, fills its photo slots and calls startRecording. From
 * then on update advances the song and the countdown each frame, and stops the recorder and
 * releases the bundle when the countdown ends. Problems met while building go to fail, which
 * passes them to the export assembler.
 */
#include "orvel/catalogue/ApplyFastTransition.h"
#include "orvel/core/Aspect.h"

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/render/UiImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/catalogue/FastTransitionRoots.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/ReplayCam.h"

namespace Lumo::FastTransition {

ApplyFastTransition* ApplyFastTransition::instance = nullptr;

void ApplyFastTransition::reflect(engine::TypeBuilder<ApplyFastTransition>& t) {
  using A = ApplyFastTransition;
  t.field("TransitionParent", &A::TransitionParent)
      .field("_CurrentTemplateData", &A::_CurrentTemplateData)
      .field("_FastTransitionAudio", &A::_FastTransitionAudio)
      .field("isSoundPlaying", &A::isSoundPlaying)
      .field("CurrentSoundTime", &A::CurrentSoundTime)
      .field("TotalSecond", &A::TotalSecond)
      .field("CurrentSecond", &A::CurrentSecond)
      .field("CurrentTimer", &A::CurrentTimer)
      .field("startTimeCalculation", &A::startTimeCalculation);
}

void ApplyFastTransition::awake() { instance = this; }

// Clears the shared pointer only if it still points here, so a late destruction does not wipe out
// a newer component that has since run awake.
void ApplyFastTransition::onDestroy() {
  if (instance == this) instance = nullptr;
}

// Without an assembler the reason is dropped, and the caller still has to return by itself.
void ApplyFastTransition::fail(const std::string& reason) {
  if (auto* assembler = ApplyExportSetting::instance) assembler->failExport(reason);
}

void ApplyFastTransition::TransitionData(transitionDataExport LoadTransitionData) {
  // Stored before the routine starts, because the routine and startRecording read everything from
  // this member in later frames.
  FastTransitionData = std::move(LoadTransitionData);
  if (auto* player = _FastTransitionAudio.get()) {
    // Paused before the clip is swapped; the song itself begins only in startRecording, once the
    // template is in place.
    player->pause();
    player->setClip(FastTransitionData.AudioClip);
  }
  startRoutine("templateRoutine", templateRoutine());
}

engine::Routine ApplyFastTransition::templateRoutine() {
  co_await engine::nextFrame();
  CurrentFastTransition = FastTransitionData.TransitionBundle;
  const std::string name = FastTransitionData.TransitionPrefabName;
  if (!CurrentFastTransition) {
    fail(engine::cat("the fast-transition bundle of '", name, "' is not open"));
    co_return;
  }
  orvel::PlacementRequest request;
  request.bundle = CurrentFastTransition;
  request.objectName = name;
  request.parent = TransitionParent.get();
  // The request and the result live in this routine's frame, so the pointer handed to
  // placeTemplate stays valid while the wait below spans frames.
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, {&instance_}, &placement);
  co_await place;
  if (!placement.placed()) {
    fail(engine::cat("fast-transition template: ", placement.error));
    co_return;
  }
  // An exception in the set-up makes guarded return false, so a half-prepared template ends in
  // fail instead of being recorded.
  bool ready = engine::guarded("Fast transition set-up failed: ", [&] {
    auto* data = placement.instance->getComponent<Trelvo::TemplateData>();
    if (!data) throw std::runtime_error("the template has no TemplateData");
    _CurrentTemplateData = data;
    // The aspect the record gave the preview, which the export state still holds.
    data->showOnly(orvel::currentAspect());
    // The same photos in the same slots as the preview had.
    if (Trelvo::TransitionData* slots = data->slots(orvel::currentAspect()))
      slots->distribute(FastTransitionData.Images);
  });
  if (!ready) {
    fail(engine::cat("fast-transition template '", name, "' could not be set up"));
    co_return;
  }
  // A length of 0 or less would let the countdown finish at once and leave nothing to record.
  if (FastTransitionData.TotalVideoLength <= 0) {
    fail(engine::cat("fast-transition template '", name, "' has no running time"));
    co_return;
  }
  startRecording();
}

void ApplyFastTransition::startRecording() {
  ApplyExportSetting* assembler = ApplyExportSetting::instance;
  orvel::ExportController* ec = orvel::ExportController::instance;
  if (assembler) {
    orvel::setActive(assembler->_VideoParent, false);
    orvel::setActive(assembler->_LayerImage, false);
    orvel::setActive(assembler->MainLoader, true);
    orvel::setActive(assembler->DataLoaders, false);
  }
  const float length = FastTransitionData.TotalVideoLength;
  engine::log::info(engine::cat("SEEK BAR LENGTH === ", length));
  // The total stays fixed for the progress display while CurrentSecond counts down from the same
  // value; a 12-second template starts with both at 12.
  TotalSecond = CurrentSecond = length;
  CurrentTimer = 0;
  timer_.start(length);
  startTimeCalculation = true;
  VarnexLumo::ReplayCam* recorder = VarnexLumo::ReplayCam::instance;
  if (!recorder) {
    fail("there is no recorder in the export scene");
    return;
  }
  recorder->StartRecording(ec ? ec->_FastTransitionAudioPath : "",
                           VarnexLumo::ReplayCam::persistentDataPath());
  engine::log::info("Start Recording");
  // The recorder started its player with the template song; the song here is the record's.
  if (auto* player = _FastTransitionAudio.get()) player->setClip(FastTransitionData.AudioClip);
  song_.play(_FastTransitionAudio.get(), FastTransitionData.AudioStartTime,
             FastTransitionData.AudioEndTime);
  isSoundPlaying = true;
  CurrentSoundTime = FastTransitionData.AudioStartTime;
}

void ApplyFastTransition::update() {
  const double dt = world()->clock().deltaTime();
  // The song moves on the same frame time as the countdown, and does so first, so its counter is
  // current on the last frame as well.
  if (song_.playing()) CurrentSoundTime = song_.advance(_FastTransitionAudio.get(), dt);
  if (!startTimeCalculation) return;
  timer_.advance(dt);
  CurrentSecond = static_cast<float>(timer_.remaining());
  CurrentTimer = static_cast<float>(timer_.elapsed());
  const bool done = timer_.done();
  // Progress is reported before the early return, so the assembler also gets the final call with
  // done set.
  if (ApplyExportSetting* assembler = ApplyExportSetting::instance)
    assembler->showProgress(timer_.elapsed(), TotalSecond, done);
  if (!done) return;
  // Ends on the frame nearest the running time, so the file holds exactly its frames.
  startTimeCalculation = false;
  // This only ends the loop counting; it does not touch the audio player.
  song_.stop();
  isSoundPlaying = false;
  orvel::ExportController* ec = orvel::ExportController::instance;
  if (auto* recorder = VarnexLumo::ReplayCam::instance)
    recorder->StopRecording(ec ? ec->_FastTransitionAudioPath : "",
                            VarnexLumo::ReplayCam::persistentDataPath(), recorder->CurrentFileName);
  // Released after the recorder has been told to stop, since the template being recorded came from
  // this bundle. The guard keeps a failed release from escaping update.
  engine::guarded(
      "", [&] { orvel::releaseBundle(CurrentFastTransition, orvel::BundleRelease::Everything); });
}

}  // namespace Lumo::FastTransition
