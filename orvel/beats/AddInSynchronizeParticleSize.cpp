/*
 * Registers the threshold, axis choice and size multipliers for a SynchronizeParticleSize and
 * assigns them to it.
 */
#include "orvel/beats/AddInSynchronizeParticleSize.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeParticleSize::reflect(engine::TypeBuilder<AddInSynchronizeParticleSize>& t) {
  t.field("Beats", &AddInSynchronizeParticleSize::Beats)
      .field("_SelectAxis", &AddInSynchronizeParticleSize::_SelectAxis)
      .field("beatSize", &AddInSynchronizeParticleSize::beatSize)
      .field("restSize", &AddInSynchronizeParticleSize::restSize);
  reflectRegistration(t);
}

// One beat size and one rest size are passed along with the axis choice; there are no separate
// sizes for each axis.
void AddInSynchronizeParticleSize::copySettings(SynchronizeParticleSize& sync) const {
  sync.Beats = Beats;
  sync._SelectAxis = _SelectAxis;
  sync.beatSize = beatSize;
  sync.restSize = restSize;
}

}  // namespace orvel
