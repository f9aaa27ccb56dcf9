/*
 * Registers a flare's beat threshold and brightness levels, and assigns them to a
 * SynchronizeFlare.
 */
#include "orvel/beats/AddInSynchronizeFlare.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeFlare::reflect(engine::TypeBuilder<AddInSynchronizeFlare>& t) {
  t.field("Beats", &AddInSynchronizeFlare::Beats)
      .field("beatBrightness", &AddInSynchronizeFlare::beatBrightness)
      .field("restBrightness", &AddInSynchronizeFlare::restBrightness);
  reflectRegistration(t);
}

// The levels are passed on without clamping or ordering, so a rest brightness above the beat
// brightness stays that way.
void AddInSynchronizeFlare::copySettings(SynchronizeFlare& sync) const {
  sync.Beats = Beats;
  sync.beatBrightness = beatBrightness;
  sync.restBrightness = restBrightness;
}

}  // namespace orvel
