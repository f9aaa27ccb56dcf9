/*
 * Registers the threshold and intensities for a SynchronizeLight and assigns them to it.
 */
#include "orvel/beats/AddInSynchronizeLight.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeLight::reflect(engine::TypeBuilder<AddInSynchronizeLight>& t) {
  t.field("Beats", &AddInSynchronizeLight::Beats)
      .field("beatIntensity", &AddInSynchronizeLight::beatIntensity)
      .field("restIntensity", &AddInSynchronizeLight::restIntensity);
  reflectRegistration(t);
}

// Both intensities default to 0 and are copied even when left unset, replacing the synchronizer's
// own values.
void AddInSynchronizeLight::copySettings(SynchronizeLight& sync) const {
  sync.Beats = Beats;
  sync.beatIntensity = beatIntensity;
  sync.restIntensity = restIntensity;
}

}  // namespace orvel
