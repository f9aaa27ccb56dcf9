#include "orvel/audio/SynchronizeParticleSize.h"

namespace orvel {

void SynchronizeParticleSize::reflect(engine::TypeBuilder<SynchronizeParticleSize>& t) {
  t.field("_SelectAxis", &SynchronizeParticleSize::_SelectAxis)
      .field("beatSize", &SynchronizeParticleSize::beatSize)
      .field("restSize", &SynchronizeParticleSize::restSize)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleSize::_IsAffectedToUserSetting);
}

void SynchronizeParticleSize::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeParticleSize::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeParticleSize::ParticleSimmulation(float /*target*/) { co_return; }

}  // namespace orvel
