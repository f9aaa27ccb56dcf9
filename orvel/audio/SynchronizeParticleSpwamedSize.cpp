/*
 * Drives a particle renderer's minimum particle size from the beat, using the component's own
 * `size` field as the value in between. OnBeat starts a routine that moves `size` toward
 * `beatSize`, and between beats OnUpdate eases it back to `restSize`. Both go through Property, so
 * neither touches the renderer.
 */
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
// The casts are unchecked, so this must only be given a SynchronizeParticleSpwamedSize; both users
// below pass their own object.
struct Property {
  float get(SoundSyncer& s) const { return static_cast<SynchronizeParticleSpwamedSize&>(s).size; }
  void set(SoundSyncer& s, float v) const {
    static_cast<SynchronizeParticleSpwamedSize&>(s).size = v;
  }
};
}  // namespace

void SynchronizeParticleSpwamedSize::reflect(
    engine::TypeBuilder<SynchronizeParticleSpwamedSize>& t) {
  t.field("beatSize", &SynchronizeParticleSpwamedSize::beatSize)
      .field("restSize", &SynchronizeParticleSpwamedSize::restSize)
      .field("size", &SynchronizeParticleSpwamedSize::size)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleSpwamedSize::_IsAffectedToUserSetting);
}

void SynchronizeParticleSpwamedSize::OnBeat() {
  SoundSyncer::OnBeat();
  // Stops the previous beat's move first, so that two routines never write `size` at once.
  stopRoutine("SpwamSize");
  startRoutine("SpwamSize", SpwamSize(beatSize));
}

void SynchronizeParticleSpwamedSize::OnUpdate() {
  sync::frameStep("Spawned size synchronizer failed", [&] {
    sync::need<engine::ParticleSystem>(*this, "particle system").renderer.minParticleSize = size;
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restSize);
  });
}

engine::Routine SynchronizeParticleSpwamedSize::SpwamSize(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
