#include "orvel/audio/SynchronizeColor.h"

namespace orvel {

void SynchronizeColor::reflect(engine::TypeBuilder<SynchronizeColor>& t) {
  t.field("UseWithoutSelf", &SynchronizeColor::UseWithoutSelf)
      .field("beatColors", &SynchronizeColor::beatColors)
      .field("restColor", &SynchronizeColor::restColor)
      .field("_ImageList", &SynchronizeColor::_ImageList)
      .field("_TextList", &SynchronizeColor::_TextList)
      .field("_ParticleSystem", &SynchronizeColor::_ParticleSystem)
      .field("_Lights", &SynchronizeColor::_Lights)
      .field("_light2D", &SynchronizeColor::_light2D)
      .field("randomSeed", &SynchronizeColor::randomSeed)
      .field("_IsAffectedToUserSetting", &SynchronizeColor::_IsAffectedToUserSetting);
}

void SynchronizeColor::start() {}

void SynchronizeColor::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeColor::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeColor::MoveToColor(engine::Color /*target*/) { co_return; }

}  // namespace orvel
