/*
 * Registers the threshold and simulation speeds for a SynchronizeParticle and assigns them to it.
 */
#include "orvel/beats/AddInSynchronizeParticle.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeParticle::reflect(engine::TypeBuilder<AddInSynchronizeParticle>& t) {
  t.field("Beats", &AddInSynchronizeParticle::Beats)
      .field("beatSimulation", &AddInSynchronizeParticle::beatSimulation)
      .field("restSimulation", &AddInSynchronizeParticle::restSimulation);
  reflectRegistration(t);
}

// A setting added to this class needs a line here as well as in reflect, or the synchronizer keeps
// its own default.
void AddInSynchronizeParticle::copySettings(SynchronizeParticle& sync) const {
  sync.Beats = Beats;
  sync.beatSimulation = beatSimulation;
  sync.restSimulation = restSimulation;
}

}  // namespace orvel
