// Gives its template object a SynchronizeUiEffectToneMode when the template starts, driving a UI
// tone effect's level; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeUiEffectToneMode
    : public SynchronizerAdder<SynchronizeUiEffectToneMode,
                               &SynchronizerLists::_SynchronizeUiEffectToneMode> {
 public:
  float Beats = 10;  // threshold, passed on
  float BeatAmount = 1;
  float RestAmount = 0.1f;

  static void reflect(engine::TypeBuilder<AddInSynchronizeUiEffectToneMode>& t);

 protected:
  void copySettings(SynchronizeUiEffectToneMode& sync) const override;
};

}  // namespace orvel
