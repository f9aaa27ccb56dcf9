// The fast transition in the export scene: the template the preview showed is taken again from
// its still open bundle file, gets the same photos in the same slots, and is recorded to its
// looping song for the template's running time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"
#include "orvel/catalogue/FastTransitionSong.h"
#include "orvel/core/CutTimer.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
class Bundle;
class Object;
class Sprite;
}  // namespace engine

namespace Trelvo {
class TemplateData;
}

namespace Lumo::FastTransition {

// What the export assembler hands over from the export state.
struct transitionDataExport {
  std::vector<std::shared_ptr<engine::Sprite>> Images;
  std::shared_ptr<engine::Bundle> TransitionBundle;
  std::string TransitionPrefabName;
  std::string Size;
  std::shared_ptr<engine::AudioClipAsset> AudioClip;
  float AudioStartTime = 0, AudioEndTime = 0;
  float TotalVideoLength = 0;  // seconds
};

class ApplyFastTransition : public engine::Component {
 public:
  static ApplyFastTransition* instance;

  engine::Ref<engine::Object> TransitionParent;
  std::shared_ptr<engine::Bundle> CurrentFastTransition;
  transitionDataExport FastTransitionData;
  engine::Ref<Trelvo::TemplateData> _CurrentTemplateData;
  // The export scene's song player, which the recorder records.
  engine::Ref<engine::AudioSource> _FastTransitionAudio;
  bool isSoundPlaying = false;
  float CurrentSoundTime = 0;
  // Progress, seconds.
  float TotalSecond = 0, CurrentSecond = 0, CurrentTimer = 0;
  bool startTimeCalculation = false;

  void awake() override;
  void update() override;
  void onDestroy() override;

  // From the export assembler; an export that cannot be built ends through the assembler's
  // failure (the host hears ExportFailed, no file is begun).
  void TransitionData(transitionDataExport LoadTransitionData);

  static void reflect(engine::TypeBuilder<ApplyFastTransition>& t);

 private:
  engine::Routine templateRoutine();
  void startRecording();
  void fail(const std::string& reason);

  FastTransitionSong song_;
  orvel::CutTimer timer_;
  engine::Ref<engine::Object> instance_;
};

}  // namespace Lumo::FastTransition
