// Gives its template object a SynchronizeRotation when the template starts, driving the object's
// spin speed about its z axis; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeRotation
    : public SynchronizerAdder<SynchronizeRotation, &SynchronizerLists::_SynchronizeRotation> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatSpeed = 0;
  float restSpeed = 0;
  bool ClockWise = false;

  static void reflect(engine::TypeBuilder<AddInSynchronizeRotation>& t);

 protected:
  void copySettings(SynchronizeRotation& sync) const override;
};

}  // namespace orvel
