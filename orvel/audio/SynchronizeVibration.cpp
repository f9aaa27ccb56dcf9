#include "orvel/audio/SynchronizeVibration.h"

namespace orvel {

void SynchronizeVibration::reflect(engine::TypeBuilder<SynchronizeVibration>& t) {
  t.field("beatVibration", &SynchronizeVibration::beatVibration)
      .field("restVibration", &SynchronizeVibration::restVibration)
      .field("_currentVibrationAmount", &SynchronizeVibration::_currentVibrationAmount)
      .field("OriginalPosition", &SynchronizeVibration::OriginalPosition)
      .field("randomSeed", &SynchronizeVibration::randomSeed)
      .field("_IsAffectedToUserSetting", &SynchronizeVibration::_IsAffectedToUserSetting);
}

void SynchronizeVibration::OnStart() {}

void SynchronizeVibration::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeVibration::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeVibration::ObjectVibration(float /*target*/) { co_return; }

}  // namespace orvel
