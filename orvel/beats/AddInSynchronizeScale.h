// Gives its template object a SynchronizeScale when the template starts, driving the object's
// local scale; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeScale.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeScale
    : public SynchronizerAdder<SynchronizeScale, &SynchronizerLists::_SynchronizeScale> {
 public:
  float Beats = 10;  // threshold, passed on
  engine::Vec3 beatScale{1.01f, 1.01f, 1.01f};
  engine::Vec3 restScale{1, 1, 1};
  Axiss _ScaleOnAxis = Axiss::All;

  static void reflect(engine::TypeBuilder<AddInSynchronizeScale>& t);

 protected:
  void copySettings(SynchronizeScale& sync) const override;
};

}  // namespace orvel
