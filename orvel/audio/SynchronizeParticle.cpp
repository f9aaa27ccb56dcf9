#include "orvel/audio/SynchronizeParticle.h"

namespace orvel {

void SynchronizeParticle::reflect(engine::TypeBuilder<SynchronizeParticle>& t) {
  t.field("beatSimulation", &SynchronizeParticle::beatSimulation)
      .field("restSimulation", &SynchronizeParticle::restSimulation)
      .field("_IsAffectedToUserSetting", &SynchronizeParticle::_IsAffectedToUserSetting);
}

void SynchronizeParticle::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeParticle::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeParticle::ParticleSimmulation(float /*target*/) { co_return; }

}  // namespace orvel
