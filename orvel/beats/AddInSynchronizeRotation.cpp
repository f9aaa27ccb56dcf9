/*
 * Registers the threshold, spin speeds and direction for a SynchronizeRotation and assigns them to
 * it.
 */
#include "orvel/beats/AddInSynchronizeRotation.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeRotation::reflect(engine::TypeBuilder<AddInSynchronizeRotation>& t) {
  t.field("Beats", &AddInSynchronizeRotation::Beats)
      .field("beatSpeed", &AddInSynchronizeRotation::beatSpeed)
      .field("restSpeed", &AddInSynchronizeRotation::restSpeed)
      .field("ClockWise", &AddInSynchronizeRotation::ClockWise);
  reflectRegistration(t);
}

// The current `speed` is not set here, so a new synchronizer begins at its default of 0 and works
// up to restSpeed.
void AddInSynchronizeRotation::copySettings(SynchronizeRotation& sync) const {
  sync.Beats = Beats;
  sync.beatSpeed = beatSpeed;
  sync.restSpeed = restSpeed;
  sync.ClockWise = ClockWise;
}

}  // namespace orvel
