// Beats the fill amount of the UI image on its object (with ImageFill: a level meter).
#pragma once

#include "orvel/audio/SoundSyncer.h"

namespace orvel {

class SynchronizeImageFill : public SoundSyncer {
 public:
  float BeatAmount = 0;
  float RestAmount = 0;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it
  void OnStart() override {}

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeImageFill>& t);

 private:
  engine::Routine ImageFill(float target);
  ;
};

}  // namespace orvel
