/*
 * Exposes the jitter settings by name and copies the two strengths onto the new
 * SynchronizeVibration; Beat is exposed too but stays on the adder, so editing it leaves the
 * synchronizer's threshold alone.
 */
#include "orvel/beats/AddInSynchronizeVibration.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeVibration::reflect(engine::TypeBuilder<AddInSynchronizeVibration>& t) {
  t.field("Beat", &AddInSynchronizeVibration::Beat)
      .field("beatVibration", &AddInSynchronizeVibration::beatVibration)
      .field("restVibration", &AddInSynchronizeVibration::restVibration);
  reflectRegistration(t);
}

void AddInSynchronizeVibration::copySettings(SynchronizeVibration& sync) const {
  sync.beatVibration = beatVibration;
  sync.restVibration = restVibration;
}

}  // namespace orvel
