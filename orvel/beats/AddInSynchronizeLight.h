// Gives its template object a SynchronizeLight when the template starts, driving the intensity of
// the object's 2D light; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeLight.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeLight
    : public SynchronizerAdder<SynchronizeLight, &SynchronizerLists::_SynchronizeLight> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatIntensity = 0;
  float restIntensity = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizeLight>& t);

 protected:
  void copySettings(SynchronizeLight& sync) const override;
};

}  // namespace orvel
