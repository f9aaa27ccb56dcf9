// Jitters the object's local x and y around the position it had at start, by a random point in
// the unit sphere times `_currentVibrationAmount`, which beats between `restVibration` and
// `beatVibration`. The random sequence starts from `randomSeed`, so a run repeats exactly.
#pragma once

#include "engine/core/Math.h"
#include "orvel/audio/SoundSyncer.h"
#include "orvel/audio/SyncRandom.h"

namespace orvel {

class SynchronizeVibration : public SoundSyncer {
 public:
  float beatVibration = 10;
  float restVibration = 0;
  float _currentVibrationAmount = 0;
  engine::Vec3 OriginalPosition{};
  std::uint32_t randomSeed = 1;
  bool _IsAffectedToUserSetting = false;  // the user's beat settings may change it
  // Records the position to jitter around and restarts the random sequence.
  void OnStart() override;

  void OnBeat() override;
  void OnUpdate() override;
  static void reflect(engine::TypeBuilder<SynchronizeVibration>& t);

 private:
  engine::Routine ObjectVibration(float target);
  ;
  SyncRandom random_;
};

}  // namespace orvel
