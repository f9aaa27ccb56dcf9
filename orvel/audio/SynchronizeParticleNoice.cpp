/*
 * Moves particle noise strength to its beat value and back to rest, in one of two forms. The
 * system's separateAxes flag selects the pair used: beatNoice with restNoice, or _beatNoice with
 * _restNoice.
 */
#include "orvel/audio/SynchronizeParticleNoice.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
// Returns a reference into the component, so writes through it reach the system itself and not a
// copy.
engine::NoiseModule& noise(SoundSyncer& s) {
  return sync::need<engine::ParticleSystem>(s, "particle system").noise;
}
struct Strength {
  float get(SoundSyncer& s) const { return noise(s).strength; }
  void set(SoundSyncer& s, float v) const { noise(s).strength = v; }
};
// Treats the three strengths as one vector, so a single routine moves them together.
struct AxisStrength {
  engine::Vec3 get(SoundSyncer& s) const { return noise(s).axisStrength(); }
  void set(SoundSyncer& s, engine::Vec3 v) const { noise(s).setAxisStrength(v); }
};
}  // namespace

void SynchronizeParticleNoice::reflect(engine::TypeBuilder<SynchronizeParticleNoice>& t) {
  t.field("beatNoice", &SynchronizeParticleNoice::beatNoice)
      .field("restNoice", &SynchronizeParticleNoice::restNoice)
      .field("_beatNoice", &SynchronizeParticleNoice::_beatNoice)
      .field("_restNoice", &SynchronizeParticleNoice::_restNoice)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleNoice::_IsAffectedToUserSetting);
}

void SynchronizeParticleNoice::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("ParticleNoice");
  startRoutine("ParticleNoice", ParticleNoice(beatNoice, _beatNoice));
}

void SynchronizeParticleNoice::OnUpdate() {
  sync::frameStep("Noise synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    // Read again each frame, so easing follows a changed flag at once.
    if (noise(*this).separateAxes)
      sync::easeToRest(*this, AxisStrength{}, _restNoice);
    else
      sync::easeToRest(*this, Strength{}, restNoice);
  });
}

engine::Routine SynchronizeParticleNoice::ParticleNoice(float target, engine::Vec3 axisTarget) {
  // Without a particle system the single-strength routine fails at its first step, logged.
  auto* system = getComponent<engine::ParticleSystem>();
  // Decided once per beat: a flag changed midway leaves the running routine on the form it started
  // with.
  if (system && system->noise.separateAxes)
    return sync::moveToTarget(this, AxisStrength{}, axisTarget);
  return sync::moveToTarget(this, Strength{}, target);
}

}  // namespace orvel
