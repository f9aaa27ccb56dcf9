#include "orvel/audio/SynchronizeParticleSize.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
// One multiplier of the size over lifetime: 0 x, 1 y, 2 z.
struct Multiplier {
  int axis;
  float& ref(SoundSyncer& s) const {
    auto& m = sync::need<engine::ParticleSystem>(s, "particle system").sizeOverLifetime;
    return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
  }
  float get(SoundSyncer& s) const { return ref(s); }
  void set(SoundSyncer& s, float v) const { ref(s) = v; }
};

// XYZ: x, then y, then z, each eased from its own start to the target on one shared clock, so
// once x has arrived (the clock past timeToBeat) y and z each take one more frame.
engine::Routine allAxes(SynchronizeParticleSize* s, float target) {
  float start[3];
  try {
    for (int a = 0; a < 3; ++a) start[a] = Multiplier{a}.get(*s);
  } catch (...) {
    s->m_isBeat = false;
    throw;
  }
  float elapsed = 0;
  for (int a = 0; a < 3; ++a) {
    float cur = start[a];
    while (!sync::same(cur, target)) {
      cur = sync::ease(start[a], target, elapsed / s->timeToBeat);
      elapsed += s->frameTime();
      try {
        Multiplier{a}.set(*s, cur);
      } catch (...) {
        s->m_isBeat = false;
        throw;
      }
      co_await engine::nextFrame();
    }
  }
  s->m_isBeat = false;
}
}  // namespace

void SynchronizeParticleSize::reflect(engine::TypeBuilder<SynchronizeParticleSize>& t) {
  t.field("_SelectAxis", &SynchronizeParticleSize::_SelectAxis)
      .field("beatSize", &SynchronizeParticleSize::beatSize)
      .field("restSize", &SynchronizeParticleSize::restSize)
      .field("_IsAffectedToUserSetting", &SynchronizeParticleSize::_IsAffectedToUserSetting);
}

void SynchronizeParticleSize::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("ParticleSimmulation");
  startRoutine("ParticleSimmulation", ParticleSimmulation(beatSize));
}

void SynchronizeParticleSize::OnUpdate() {
  sync::frameStep("Particle size synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    if (_SelectAxis == Axis::XYZ) {
      for (int a = 0; a < 3; ++a) sync::easeToRest(*this, Multiplier{a}, restSize);
    } else {
      sync::easeToRest(*this, Multiplier{static_cast<int>(_SelectAxis)}, restSize);
    }
  });
}

engine::Routine SynchronizeParticleSize::ParticleSimmulation(float target) {
  if (_SelectAxis == Axis::XYZ) return allAxes(this, target);
  return sync::moveToTarget(this, Multiplier{static_cast<int>(_SelectAxis)}, target);
}

}  // namespace orvel
