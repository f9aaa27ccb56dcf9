// Beats the intensity of the light (_3D) or 2D light (_2D) on its object; the kind is chosen
// again at every frame step and routine start.
#pragma once

#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncEnums.h"

namespace orvel {

class SynchronizeLight : public SoundSyncer {
 public:
  LightType _LigthType = LightType::_2D;
  float beatIntensity = 0;
  float restIntensity = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeLight>& t);

 private:
  engine::Routine LightIntensity(float target);
  ;
};

}  // namespace orvel
