/*
 * Exposes the scale settings under their field names and copies them onto the SynchronizeScale
 * that the base class's start creates; a new setting needs a line in both functions to take
 * effect.
 */
#include "orvel/beats/AddInSynchronizeScale.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeScale::reflect(engine::TypeBuilder<AddInSynchronizeScale>& t) {
  t.field("Beats", &AddInSynchronizeScale::Beats)
      .field("beatScale", &AddInSynchronizeScale::beatScale)
      .field("restScale", &AddInSynchronizeScale::restScale)
      .field("_ScaleOnAxis", &AddInSynchronizeScale::_ScaleOnAxis);
  reflectRegistration(t);
}

void AddInSynchronizeScale::copySettings(SynchronizeScale& sync) const {
  sync.Beats = Beats;
  sync.beatScale = beatScale;
  sync.restScale = restScale;
  sync._ScaleOnAxis = _ScaleOnAxis;
}

}  // namespace orvel
