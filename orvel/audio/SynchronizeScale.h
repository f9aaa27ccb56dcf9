// Beats the object's local scale, on all axes or one; on one axis the other two are held at
// `restScale` while a beat plays.
#pragma once

#include "engine/core/Math.h"
#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncEnums.h"

namespace orvel {

class SynchronizeScale : public SoundSyncer {
 public:
  Axiss _ScaleOnAxis = Axiss::All;
  engine::Vec3 beatScale{1.01f, 1.01f, 1.01f};
  engine::Vec3 restScale{1, 1, 1};
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeScale>& t);

 private:
  engine::Routine MoveToScale(engine::Vec3 target);
  ;
};

}  // namespace orvel
