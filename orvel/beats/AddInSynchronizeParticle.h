// Gives its template object a SynchronizeParticle when the template starts, driving a particle
// system's simulation speed; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeParticle
    : public SynchronizerAdder<SynchronizeParticle, &SynchronizerLists::_SynchronizeParticle> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatSimulation = 0;
  float restSimulation = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizeParticle>& t);

 protected:
  void copySettings(SynchronizeParticle& sync) const override;
};

}  // namespace orvel
