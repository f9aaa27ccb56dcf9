#include "orvel/audio/SynchronizeParticleNoice.h"

namespace orvel {

void SynchronizeParticleNoice::reflect(engine::TypeBuilder<SynchronizeParticleNoice>& t) {
  t.field("beatNoice", &SynchronizeParticleNoice::beatNoice)
      .field("restNoice", &SynchronizeParticleNoice::restNoice)
      .field("_beatNoice", &SynchronizeParticleNoice::_beatNoice)
      .field("_restNoice", &SynchronizeParticleNoice::_restNoice)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleNoice::_IsAffectedToUserSetting);
}

void SynchronizeParticleNoice::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeParticleNoice::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeParticleNoice::ParticleNoice(float /*target*/, engine::Vec3 /*axisTarget*/) { co_return; }

}  // namespace orvel
