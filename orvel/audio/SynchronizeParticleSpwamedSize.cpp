#include "orvel/audio/SynchronizeParticleSpwamedSize.h"

namespace orvel {

void SynchronizeParticleSpwamedSize::reflect(engine::TypeBuilder<SynchronizeParticleSpwamedSize>& t) {
  t.field("beatSize", &SynchronizeParticleSpwamedSize::beatSize)
      .field("restSize", &SynchronizeParticleSpwamedSize::restSize)
      .field("size", &SynchronizeParticleSpwamedSize::size)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleSpwamedSize::_IsAffectedToUserSetting);
}

void SynchronizeParticleSpwamedSize::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeParticleSpwamedSize::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeParticleSpwamedSize::SpwamSize(float /*target*/) { co_return; }

}  // namespace orvel
