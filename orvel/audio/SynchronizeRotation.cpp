/*
 * Spins the object every frame and lets the beat change how fast it spins. OnBeat starts a routine
 * that moves `speed` toward `beatSpeed`, and OnUpdate turns the object by the current `speed`,
 * then eases it toward `restSpeed` when no beat is playing.
 */
#include "orvel/audio/SynchronizeRotation.h"

#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const { return static_cast<SynchronizeRotation&>(s).speed; }
  void set(SoundSyncer& s, float v) const { static_cast<SynchronizeRotation&>(s).speed = v; }
};
}  // namespace

void SynchronizeRotation::reflect(engine::TypeBuilder<SynchronizeRotation>& t) {
  t.field("beatSpeed", &SynchronizeRotation::beatSpeed)
      .field("restSpeed", &SynchronizeRotation::restSpeed)
      .field("speed", &SynchronizeRotation::speed)
      .field("ClockWise", &SynchronizeRotation::ClockWise)
      .field("_IsAffectedToUserSetting", &SynchronizeRotation::_IsAffectedToUserSetting);
}

void SynchronizeRotation::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("RotationSpeed");
  startRoutine("RotationSpeed", RotationSpeed(beatSpeed));
}

void SynchronizeRotation::OnUpdate() {
  sync::frameStep("Rotation synchronizer failed", [&] {
    // Scaling by frame time keeps the spin independent of frame rate: 90 degrees per second over
    // 0.02 s gives 1.8, or -1.8 when ClockWise is set.
    const float degrees = frameTime() * speed * (ClockWise ? -1.0f : 1.0f);
    transform().setLocalRotation(transform().localRotation() *
                                 engine::Quat::fromAxisAngle({0, 0, 1}, degrees));
    SoundSyncer::OnUpdate();
    // The turn above comes before this return, so the object keeps spinning during a beat.
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restSpeed);
  });
}

engine::Routine SynchronizeRotation::RotationSpeed(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
