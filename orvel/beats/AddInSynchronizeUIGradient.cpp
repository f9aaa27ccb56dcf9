/*
 * Exposes the gradient settings by name, then hands them to the SynchronizeUIGradient that the
 * base class's start has just added. Both functions list the same fields, so a new setting belongs
 * in each.
 */
#include "orvel/beats/AddInSynchronizeUIGradient.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeUIGradient::reflect(engine::TypeBuilder<AddInSynchronizeUIGradient>& t) {
  t.field("Beats", &AddInSynchronizeUIGradient::Beats)
      .field("IsSynchronizeOffset", &AddInSynchronizeUIGradient::IsSynchronizeOffset)
      .field("IsSynchronizeVerticleHorizontalOffset",
             &AddInSynchronizeUIGradient::IsSynchronizeVerticleHorizontalOffset)
      .field("IsSynchronizeRotation", &AddInSynchronizeUIGradient::IsSynchronizeRotation)
      .field("beatOffset", &AddInSynchronizeUIGradient::beatOffset)
      .field("restOffset", &AddInSynchronizeUIGradient::restOffset)
      .field("VAndHBeatOffset", &AddInSynchronizeUIGradient::VAndHBeatOffset)
      .field("VAndHRestOffset", &AddInSynchronizeUIGradient::VAndHRestOffset)
      .field("Type", &AddInSynchronizeUIGradient::Type)
      .field("beatRotation", &AddInSynchronizeUIGradient::beatRotation)
      .field("restRotation", &AddInSynchronizeUIGradient::restRotation);
  // Adds the base class's two fields through its helper, which casts the member pointers to this
  // type.
  reflectRegistration(t);
}

void AddInSynchronizeUIGradient::copySettings(SynchronizeUIGradient& sync) const {
  sync.Beats = Beats;
  // The three switches are copied along with both offset pairs and the rotation values, whichever
  // switches are on; choosing between them is left to the synchronizer.
  sync.IsSynchronizeOffset = IsSynchronizeOffset;
  sync.IsSynchronizeVerticleHorizontalOffset = IsSynchronizeVerticleHorizontalOffset;
  sync.IsSynchronizeRotation = IsSynchronizeRotation;
  sync.beatOffset = beatOffset;
  sync.restOffset = restOffset;
  sync.VAndHBeatOffset = VAndHBeatOffset;
  sync.VAndHRestOffset = VAndHRestOffset;
  sync.Type = Type;
  sync.beatRotation = beatRotation;
  sync.restRotation = restRotation;
}

}  // namespace orvel
