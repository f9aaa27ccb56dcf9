// Beats `size`, which every frame becomes the particle renderer's minimum particle size (so the
// renderer follows the beat one frame later).
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeParticleSpwamedSize : public SoundSyncer {
 public:
  float beatSize = 0;
  float restSize = 0;
  float size = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeParticleSpwamedSize>& t);

 private:
  engine::Routine SpwamSize(float target);
  ;
};

}  // namespace orvel
