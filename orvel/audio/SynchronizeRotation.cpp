#include "orvel/audio/SynchronizeRotation.h"

namespace orvel {

void SynchronizeRotation::reflect(engine::TypeBuilder<SynchronizeRotation>& t) {
  t.field("beatSpeed", &SynchronizeRotation::beatSpeed)
      .field("restSpeed", &SynchronizeRotation::restSpeed)
      .field("speed", &SynchronizeRotation::speed)
      .field("ClockWise", &SynchronizeRotation::ClockWise)
      .field("_IsAffectedToUserSetting", &SynchronizeRotation::_IsAffectedToUserSetting);
}

void SynchronizeRotation::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeRotation::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeRotation::RotationSpeed(float /*target*/) { co_return; }

}  // namespace orvel
