/*
 * Speeds a particle system up or down by writing main.simulationSpeed: a routine moves it to
 * beatSimulation on a beat, and the frame step eases it to restSimulation when no beat is on. The
 * system is looked up at each access and never stored.
 */
#include "orvel/audio/SynchronizeParticle.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const {
    return sync::need<engine::ParticleSystem>(s, "particle system").main.simulationSpeed;
  }
  void set(SoundSyncer& s, float v) const {
    sync::need<engine::ParticleSystem>(s, "particle system").main.simulationSpeed = v;
  }
};
}  // namespace

void SynchronizeParticle::reflect(engine::TypeBuilder<SynchronizeParticle>& t) {
  t.field("beatSimulation", &SynchronizeParticle::beatSimulation)
      .field("restSimulation", &SynchronizeParticle::restSimulation)
      .field("_IsAffectedToUserSetting", &SynchronizeParticle::_IsAffectedToUserSetting);
}

void SynchronizeParticle::OnBeat() {
  SoundSyncer::OnBeat();
  // Stop and start must use the same spelling of this name, or the previous beat's routine would
  // keep running beside the new one.
  stopRoutine("ParticleSimmulation");
  startRoutine("ParticleSimmulation", ParticleSimmulation(beatSimulation));
}

void SynchronizeParticle::OnUpdate() {
  sync::frameStep("Particle speed synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restSimulation);
  });
}

engine::Routine SynchronizeParticle::ParticleSimmulation(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
