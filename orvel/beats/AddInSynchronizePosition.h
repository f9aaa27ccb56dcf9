// Gives its template object a SynchronizePosition when the template starts, driving the object's
// local height; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizePosition.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizePosition
    : public SynchronizerAdder<SynchronizePosition, &SynchronizerLists::_SynchronizePosition> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatPos = 0;
  float restPos = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizePosition>& t);

 protected:
  void copySettings(SynchronizePosition& sync) const override;
};

}  // namespace orvel
