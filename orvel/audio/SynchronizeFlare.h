// Beats the brightness of the lens flare on its object.
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeFlare : public SoundSyncer {
 public:
  float beatBrightness = 10;
  float restBrightness = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeFlare>& t);

 private:
  engine::Routine FlareBrightness(float target);
  ;
};

}  // namespace orvel
