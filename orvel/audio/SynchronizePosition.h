// Beats the y of the object's local position; x and z stay where they are.
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizePosition : public SoundSyncer {
 public:
  float beatPos = 0;
  float restPos = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizePosition>& t);

 private:
  engine::Routine MoveToPosition(float target);
  ;
};

}  // namespace orvel
