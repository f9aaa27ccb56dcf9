/*
 * Registers the threshold and heights for a SynchronizePosition and assigns them to it.
 */
#include "orvel/beats/AddInSynchronizePosition.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizePosition::reflect(engine::TypeBuilder<AddInSynchronizePosition>& t) {
  t.field("Beats", &AddInSynchronizePosition::Beats)
      .field("beatPos", &AddInSynchronizePosition::beatPos)
      .field("restPos", &AddInSynchronizePosition::restPos);
  reflectRegistration(t);
}

// These are absolute local heights, so leaving restPos at 0 brings the object to y 0 between
// beats.
void AddInSynchronizePosition::copySettings(SynchronizePosition& sync) const {
  sync.Beats = Beats;
  sync.beatPos = beatPos;
  sync.restPos = restPos;
}

}  // namespace orvel
