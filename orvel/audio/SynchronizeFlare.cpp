/*
 * Moves a lens flare's brightness to beatBrightness in a routine started by each beat, and eases
 * it to restBrightness from the frame step. Both paths use the same stateless accessor, which
 * looks the flare up at every access.
 */
#include "orvel/audio/SynchronizeFlare.h"

#include "engine/effects/LensFlare.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const {
    return sync::need<engine::LensFlare>(s, "lens flare").brightness;
  }
  void set(SoundSyncer& s, float v) const {
    sync::need<engine::LensFlare>(s, "lens flare").brightness = v;
  }
};
}  // namespace

void SynchronizeFlare::reflect(engine::TypeBuilder<SynchronizeFlare>& t) {
  t.field("beatBrightness", &SynchronizeFlare::beatBrightness)
      .field("restBrightness", &SynchronizeFlare::restBrightness)
      .field("_IsAffectedToUserSetting", &SynchronizeFlare::_IsAffectedToUserSetting);
}

void SynchronizeFlare::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("FlareBrightness");
  startRoutine("FlareBrightness", FlareBrightness(beatBrightness));
}

void SynchronizeFlare::OnUpdate() {
  sync::frameStep("Flare synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    // While the beat is on, the routine owns the brightness; easing here as well would pull it
    // back in the same frames.
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, restBrightness);
  });
}

engine::Routine SynchronizeFlare::FlareBrightness(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
