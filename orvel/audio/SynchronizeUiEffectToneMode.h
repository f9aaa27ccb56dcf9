// Beats the level of the UI tone effect on its object.
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeUiEffectToneMode : public SoundSyncer {
 public:
  float BeatAmount = 1;
  float RestAmount = 0.1f;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeUiEffectToneMode>& t);

 private:
  engine::Routine UIEffectToneLevel(float target);
  ;
};

}  // namespace orvel
