/*
 * Registers noise settings in two forms, single numbers and three-part vectors, and assigns both
 * to a SynchronizeParticleNoice.
 */
#include "orvel/beats/AddInSynchronizeParticleNoice.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeParticleNoice::reflect(engine::TypeBuilder<AddInSynchronizeParticleNoice>& t) {
  t.field("Beats", &AddInSynchronizeParticleNoice::Beats)
      .field("beatNoice", &AddInSynchronizeParticleNoice::beatNoice)
      .field("restNoice", &AddInSynchronizeParticleNoice::restNoice)
      .field("_beatNoice", &AddInSynchronizeParticleNoice::_beatNoice)
      .field("_restNoice", &AddInSynchronizeParticleNoice::_restNoice);
  reflectRegistration(t);
}

// Both pairs are copied without choosing between them. Their names differ only by the leading
// underscore, so take care not to cross them when editing.
void AddInSynchronizeParticleNoice::copySettings(SynchronizeParticleNoice& sync) const {
  sync.Beats = Beats;
  sync.beatNoice = beatNoice;
  sync.restNoice = restNoice;
  sync._beatNoice = _beatNoice;
  sync._restNoice = _restNoice;
}

}  // namespace orvel
