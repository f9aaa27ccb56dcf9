// Gives its template object a SynchronizeVibration when the template starts, driving a jitter of
// the object's position; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeVibration.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeVibration
    : public SynchronizerAdder<SynchronizeVibration, &SynchronizerLists::_SynchronizeVibration> {
 public:
  // Not passed on: the synchronizer keeps its own threshold of 10.
  float Beat = 10;
  float beatVibration = 10;
  float restVibration = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizeVibration>& t);

 protected:
  void copySettings(SynchronizeVibration& sync) const override;
};

}  // namespace orvel
