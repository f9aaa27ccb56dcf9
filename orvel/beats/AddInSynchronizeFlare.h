// Gives its template object a SynchronizeFlare when the template starts, driving a lens flare's
// brightness; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeFlare
    : public SynchronizerAdder<SynchronizeFlare, &SynchronizerLists::_SynchronizeFlare> {
 public:
  float Beats = 10;  // threshold, passed on
  float beatBrightness = 10;
  float restBrightness = 0;

  static void reflect(engine::TypeBuilder<AddInSynchronizeFlare>& t);

 protected:
  void copySettings(SynchronizeFlare& sync) const override;
};

}  // namespace orvel
