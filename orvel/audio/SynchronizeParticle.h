// Beats a particle system's simulation speed: `beatSimulation` on a beat, easing back to
// `restSimulation` between beats.
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeParticle : public SoundSyncer {
 public:
  float beatSimulation = 0;
  float restSimulation = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeParticle>& t);

 private:
  engine::Routine ParticleSimmulation(float target);
  ;
};

}  // namespace orvel
