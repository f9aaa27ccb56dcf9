#include "orvel/audio/SynchronizeLight.h"

namespace orvel {

void SynchronizeLight::reflect(engine::TypeBuilder<SynchronizeLight>& t) {
  t.field("_LigthType", &SynchronizeLight::_LigthType)
      .field("beatIntensity", &SynchronizeLight::beatIntensity)
      .field("restIntensity", &SynchronizeLight::restIntensity)
      .field("_IsAffectedToUserSetting", &SynchronizeLight::_IsAffectedToUserSetting);
}

void SynchronizeLight::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeLight::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeLight::LightIntensity(float /*target*/) { co_return; }

}  // namespace orvel
