/*
 * Moves a light's intensity to beatIntensity on a beat and eases it to restIntensity between
 * beats, for either kind of light. The accessor returns the common LightBase, so both kinds share
 * one routine and one easing path.
 */
#include "orvel/audio/SynchronizeLight.h"

#include "engine/effects/Light.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
// The intensity of the light the kind names, chosen when the access is made.
struct Intensity {
  LightType type;
  engine::LightBase& light(SoundSyncer& s) const {
    // Every value other than _3D ends up at the 2D light.
    if (type == LightType::_3D) return sync::need<engine::Light>(s, "light");
    return sync::need<engine::Light2D>(s, "2D light");
  }
  float get(SoundSyncer& s) const { return light(s).intensity; }
  void set(SoundSyncer& s, float v) const { light(s).intensity = v; }
};
}  // namespace

void SynchronizeLight::reflect(engine::TypeBuilder<SynchronizeLight>& t) {
  t.field("_LigthType", &SynchronizeLight::_LigthType)
      .field("beatIntensity", &SynchronizeLight::beatIntensity)
      .field("restIntensity", &SynchronizeLight::restIntensity)
      .field("_IsAffectedToUserSetting", &SynchronizeLight::_IsAffectedToUserSetting);
}

void SynchronizeLight::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("LightIntensity");
  startRoutine("LightIntensity", LightIntensity(beatIntensity));
}

void SynchronizeLight::OnUpdate() {
  sync::frameStep("Light synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Intensity{_LigthType}, restIntensity);
  });
}

engine::Routine SynchronizeLight::LightIntensity(float target) {
  // The kind is copied into the accessor, so changing _LigthType during a beat leaves the running
  // routine on the light it began with.
  return sync::moveToTarget(this, Intensity{_LigthType}, target);
}

}  // namespace orvel
