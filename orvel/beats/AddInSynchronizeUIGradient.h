// Gives its template object a SynchronizeUIGradient when the template starts, driving a UI
// gradient's offsets or rotation; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeUIGradient
    : public SynchronizerAdder<SynchronizeUIGradient, &SynchronizerLists::_SynchronizeUIGradient> {
 public:
  float Beats = 10;  // threshold, passed on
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

  static void reflect(engine::TypeBuilder<AddInSynchronizeUIGradient>& t);

 protected:
  void copySettings(SynchronizeUIGradient& sync) const override;
};

}  // namespace orvel
