#include "orvel/audio/SynchronizeFlare.h"

namespace orvel {

void SynchronizeFlare::reflect(engine::TypeBuilder<SynchronizeFlare>& t) {
  t.field("beatBrightness", &SynchronizeFlare::beatBrightness)
      .field("restBrightness", &SynchronizeFlare::restBrightness)
      .field("_IsAffectedToUserSetting", &SynchronizeFlare::_IsAffectedToUserSetting);
}

void SynchronizeFlare::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeFlare::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeFlare::FlareBrightness(float /*target*/) { co_return; }

}  // namespace orvel
