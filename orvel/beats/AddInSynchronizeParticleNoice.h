// Gives its template object a SynchronizeParticleNoice when the template starts, driving a
// particle system's noise strength; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeParticleNoice
    : public SynchronizerAdder<SynchronizeParticleNoice,
                               &SynchronizerLists::_SynchronizeParticleNoice> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatNoice = 0;
  float restNoice = 0;
  engine::Vec3 _beatNoice{};
  engine::Vec3 _restNoice{};

  static void reflect(engine::TypeBuilder<AddInSynchronizeParticleNoice>& t);

 protected:
  void copySettings(SynchronizeParticleNoice& sync) const override;
};

}  // namespace orvel
