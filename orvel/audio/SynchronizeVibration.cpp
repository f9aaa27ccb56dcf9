/*
 * Shakes the object by placing it each frame at a random offset from its recorded start position.
 * The beat changes only the strength of the shake, `_currentVibrationAmount`, and never the
 * position itself. OnStart must run before the first update, since it supplies the centre that
 * OnUpdate works from.
 */
#include "orvel/audio/SynchronizeVibration.h"

#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const {
    return static_cast<SynchronizeVibration&>(s)._currentVibrationAmount;
  }
  void set(SoundSyncer& s, float v) const {
    static_cast<SynchronizeVibration&>(s)._currentVibrationAmount = v;
  }
};
}  // namespace

void SynchronizeVibration::reflect(engine::TypeBuilder<SynchronizeVibration>& t) {
  t.field("beatVibration", &SynchronizeVibration::beatVibration)
      .field("restVibration", &SynchronizeVibration::restVibration)
      .field("_currentVibrationAmount", &SynchronizeVibration::_currentVibrationAmount)
      .field("OriginalPosition", &SynchronizeVibration::OriginalPosition)
      .field("randomSeed", &SynchronizeVibration::randomSeed)
      .field("_IsAffectedToUserSetting", &SynchronizeVibration::_IsAffectedToUserSetting);
}

void SynchronizeVibration::OnStart() {
  // Replaces any value set through the registered field of the same name.
  OriginalPosition = transform().localPosition();
  random_.reseed(sync::seedFor(*this, randomSeed));
}

void SynchronizeVibration::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("ObjectVibration");
  startRoutine("ObjectVibration", ObjectVibration(beatVibration));
}

void SynchronizeVibration::OnUpdate() {
  sync::frameStep("Vibration synchronizer failed", [&] {
    const engine::Vec3 r = random_.insideUnitSphere();
    const float amount = _currentVibrationAmount;
    // z is read live, so other code can still move the object in depth; changes it makes to x and
    // y are overwritten here.
    const float z = transform().localPosition().z;
    // Offsets are taken from the fixed centre, not the last position, so the shake cannot drift.
    // With centre (100, 50), amount 10 and r (0.5, -0.2), the object goes to (105, 48).
    transform().setLocalPosition(
        {OriginalPosition.x + r.x * amount, OriginalPosition.y + r.y * amount, z});
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restVibration);
  });
}

engine::Routine SynchronizeVibration::ObjectVibration(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
