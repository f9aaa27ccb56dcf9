// Beats the x, y or z multiplier (or all three, one after another) of a particle system's size
// over lifetime.
#pragma once

#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncEnums.h"

namespace orvel {

class SynchronizeParticleSize : public SoundSyncer {
 public:
  Axis _SelectAxis = Axis::x;
  float beatSize = 0;
  float restSize = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeParticleSize>& t);

 private:
  engine::Routine ParticleSimmulation(float target);
  ;
};

}  // namespace orvel
