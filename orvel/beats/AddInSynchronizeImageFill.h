// Gives its template object a SynchronizeImageFill when the template starts, driving a UI image's
// fill amount; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeImageFill
    : public SynchronizerAdder<SynchronizeImageFill, &SynchronizerLists::_SynchronizeImageFill> {
 public:
  float Beats = 10;  // threshold, passed on
  float BeatAmount = 1;
  float RestAmount = 0.1f;

  static void reflect(engine::TypeBuilder<AddInSynchronizeImageFill>& t);

 protected:
  void copySettings(SynchronizeImageFill& sync) const override;
};

}  // namespace orvel
