#include "orvel/audio/SynchronizePosition.h"

namespace orvel {

void SynchronizePosition::reflect(engine::TypeBuilder<SynchronizePosition>& t) {
  t.field("beatPos", &SynchronizePosition::beatPos)
      .field("restPos", &SynchronizePosition::restPos)
      .field("_IsAffectedToUserSetting", &SynchronizePosition::_IsAffectedToUserSetting);
}

void SynchronizePosition::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizePosition::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizePosition::MoveToPosition(float /*target*/) { co_return; }

}  // namespace orvel
