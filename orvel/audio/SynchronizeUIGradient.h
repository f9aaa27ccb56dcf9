// Beats the UI gradient on its object: its offset, its two-dimensional offset and its rotation,
// each switched on separately. In BySpeed mode the gradient spins at `speed` degrees per second
// and wraps from above 180 to `startRotation`; the beat moves `speed`, not the angle.
#pragma once

#include "engine/core/Math.h"
#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncEnums.h"

namespace orvel {

class SynchronizeUIGradient : public SoundSyncer {
 public:
  bool IsSynchronizeOffset = false;
  bool IsSynchronizeVerticleHorizontalOffset = false;
  bool IsSynchronizeRotation = false;
  float beatOffset = 0;
  float restOffset = 0;
  engine::Vec2 VAndHBeatOffset{};
  engine::Vec2 VAndHRestOffset{};
  RotationType Type = RotationType::BySpeed;
  float beatRotation = 0;
  float restRotation = 0;
  float speed = 0;  // degrees per second
  float startRotation = -180;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeUIGradient>& t);

 private:
  engine::Routine UIGradientOffset(float target);
  ;
  engine::Routine UIGradientVerticleAndHorizontalOffset(engine::Vec2 target);
  ;
  engine::Routine UIGradientRotation(float target);
  ;
};

}  // namespace orvel
