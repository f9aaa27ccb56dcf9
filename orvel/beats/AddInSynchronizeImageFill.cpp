/*
 * Registers the threshold and fill amounts for a SynchronizeImageFill and assigns them to it.
 */
#include "orvel/beats/AddInSynchronizeImageFill.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeImageFill::reflect(engine::TypeBuilder<AddInSynchronizeImageFill>& t) {
  t.field("Beats", &AddInSynchronizeImageFill::Beats)
      .field("BeatAmount", &AddInSynchronizeImageFill::BeatAmount)
      .field("RestAmount", &AddInSynchronizeImageFill::RestAmount);
  reflectRegistration(t);
}

// Amounts are not limited to a range here; a value outside 0 to 1 is passed on unchanged.
void AddInSynchronizeImageFill::copySettings(SynchronizeImageFill& sync) const {
  sync.Beats = Beats;
  sync.BeatAmount = BeatAmount;
  sync.RestAmount = RestAmount;
}

}  // namespace orvel
