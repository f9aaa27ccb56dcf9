// A constant spin about the object's own z axis at `speed` degrees per second (clockwise when
// `ClockWise`), `speed` beating between `restSpeed` and `beatSpeed`.
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeRotation : public SoundSyncer {
 public:
  float beatSpeed = 0;
  float restSpeed = 0;
  float speed = 0;  // degrees per second
  bool ClockWise = false;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeRotation>& t);

 private:
  engine::Routine RotationSpeed(float target);
  ;
};

}  // namespace orvel
