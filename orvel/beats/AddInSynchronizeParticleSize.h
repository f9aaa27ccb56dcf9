// Gives its template object a SynchronizeParticleSize when the template starts, driving a particle
// system's size-over-lifetime multipliers; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeParticleSize
    : public SynchronizerAdder<SynchronizeParticleSize,
                               &SynchronizerLists::_SynchronizeParticleSize> {
 public:
  float Beats = 10;  // threshold, passed on
  Axis _SelectAxis = Axis::x;
  float beatSize = 0;
  float restSize = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizeParticleSize>& t);

 protected:
  void copySettings(SynchronizeParticleSize& sync) const override;
};

}  // namespace orvel
