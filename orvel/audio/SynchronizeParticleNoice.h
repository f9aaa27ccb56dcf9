// Beats the strength of a particle system's noise: the single strength, or the three axis
// strengths together when the noise has separate axes.
#pragma once

#include "engine/core/Math.h"
#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeParticleNoice : public SoundSyncer {
 public:
  float beatNoice = 0;
  float restNoice = 0;
  engine::Vec3 _beatNoice{};
  engine::Vec3 _restNoice{};
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeParticleNoice>& t);

 private:
  engine::Routine ParticleNoice(float target, engine::Vec3 axisTarget);
  ;
};

}  // namespace orvel
