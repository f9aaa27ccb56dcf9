/*
 * Moves the object's local height to `beatPos` on a beat and lets it settle to `restPos`
 * afterwards. OnBeat starts the move, and OnUpdate does the settling only while `m_isBeat` is
 * clear. Both values are absolute local heights, not offsets from where the object was placed.
 */
#include "orvel/audio/SynchronizePosition.h"

#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const { return s.transform().localPosition().y; }
  void set(SoundSyncer& s, float v) const {
    // The transform takes a whole vector, so the current one is read afresh to keep x and z, even
    // if other code has just changed them.
    engine::Vec3 p = s.transform().localPosition();
    p.y = v;
    s.transform().setLocalPosition(p);
  }
};
}  // namespace

void SynchronizePosition::reflect(engine::TypeBuilder<SynchronizePosition>& t) {
  t.field("beatPos", &SynchronizePosition::beatPos)
      .field("restPos", &SynchronizePosition::restPos)
      .field("_IsAffectedToUserSetting", &SynchronizePosition::_IsAffectedToUserSetting);
}

void SynchronizePosition::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("MoveToPosition");
  startRoutine("MoveToPosition", MoveToPosition(beatPos));
}

void SynchronizePosition::OnUpdate() {
  sync::frameStep("Position synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restPos);
  });
}

engine::Routine SynchronizePosition::MoveToPosition(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
