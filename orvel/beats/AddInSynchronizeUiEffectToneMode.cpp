/*
 * Exposes the tone settings by name and copies them, threshold included, onto the
 * SynchronizeUiEffectToneMode made at start; later changes to this adder's fields do not reach
 * that synchronizer.
 */
#include "orvel/beats/AddInSynchronizeUiEffectToneMode.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeUiEffectToneMode::reflect(
    engine::TypeBuilder<AddInSynchronizeUiEffectToneMode>& t) {
  t.field("Beats", &AddInSynchronizeUiEffectToneMode::Beats)
      .field("BeatAmount", &AddInSynchronizeUiEffectToneMode::BeatAmount)
      .field("RestAmount", &AddInSynchronizeUiEffectToneMode::RestAmount);
  reflectRegistration(t);
}

void AddInSynchronizeUiEffectToneMode::copySettings(SynchronizeUiEffectToneMode& sync) const {
  sync.Beats = Beats;
  sync.BeatAmount = BeatAmount;
  sync.RestAmount = RestAmount;
}

}  // namespace orvel
