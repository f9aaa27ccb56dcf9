/*
 * Pulses the object's local scale using two accessors over the same transform. A beat writes
 * through AxisScale, which lets only the chosen axis follow the move, while the return to rest in
 * OnUpdate writes through WholeScale and so eases all three axes whatever axis is chosen.
 */
#include "orvel/audio/SynchronizeScale.h"

#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct WholeScale {
  engine::Vec3 get(SoundSyncer& s) const { return s.transform().localScale(); }
  void set(SoundSyncer& s, engine::Vec3 v) const { s.transform().setLocalScale(v); }
};
// The beat's scale on its axis; the other two axes are held at the rest scale.
struct AxisScale {
  // Returns the real scale, including the held axes, so a value read back can differ from the one
  // last passed to set.
  engine::Vec3 get(SoundSyncer& s) const { return s.transform().localScale(); }
  void set(SoundSyncer& s, engine::Vec3 cur) const {
    auto& self = static_cast<SynchronizeScale&>(s);
    const engine::Vec3 rest = self.restScale;
    engine::Vec3 out = cur;
    // With axis x, a rest scale of {1, 1, 1} and an incoming {1.005, 1.005, 1.005}, the object
    // gets {1.005, 1, 1}. All passes the value through unchanged.
    switch (self._ScaleOnAxis) {
      case Axiss::All:
        break;
      case Axiss::x:
        out = {cur.x, rest.y, rest.z};
        break;
      case Axiss::y:
        out = {rest.x, cur.y, rest.z};
        break;
      case Axiss::z:
        out = {rest.x, rest.y, cur.z};
        break;
    }
    s.transform().setLocalScale(out);
  }
};
}  // namespace

void SynchronizeScale::reflect(engine::TypeBuilder<SynchronizeScale>& t) {
  t.field("_ScaleOnAxis", &SynchronizeScale::_ScaleOnAxis)
      .field("beatScale", &SynchronizeScale::beatScale)
      .field("restScale", &SynchronizeScale::restScale)
      .field("_IsAffectedToUserSetting", &SynchronizeScale::_IsAffectedToUserSetting);
}

void SynchronizeScale::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("MoveToScale");
  startRoutine("MoveToScale", MoveToScale(beatScale));
}

void SynchronizeScale::OnUpdate() {
  sync::frameStep("Scale synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    // While a beat plays, easing to rest would pull against the routine that is writing the same
    // scale.
    if (m_isBeat) return;
    sync::easeToRest(*this, WholeScale{}, restScale);
  });
}

engine::Routine SynchronizeScale::MoveToScale(engine::Vec3 target) {
  return sync::moveToTarget(this, AxisScale{}, target);
}

}  // namespace orvel
