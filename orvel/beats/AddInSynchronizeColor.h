// Gives its template object a SynchronizeColor when the template starts, driving the colour of an
// image, text, particle material or light; the settings below are copied into it.
#pragma once

#include "orvel/audio/SynchronizeColor.h"
#include "orvel/beats/SynchronizerAdder.h"

namespace orvel {

class AddInSynchronizeColor
    : public SynchronizerAdder<SynchronizeColor, &SynchronizerLists::_SynchronizeColors> {
 public:
  float Beats = 10;  // threshold, passed on
  bool UseWithoutSelf = false;
  std::vector<engine::Color> beatColors;
  engine::Color restColor{0, 0, 0, 0};
  std::vector<engine::Ref<engine::UiImage>> _ImageList;
  std::vector<engine::Ref<engine::UiText>> _TextList;
  std::vector<engine::Ref<engine::ParticleSystem>> _ParticleSystem;
  std::vector<engine::Ref<engine::Light>> _Lights;

  static void reflect(engine::TypeBuilder<AddInSynchronizeColor>& t);

 protected:
  void copySettings(SynchronizeColor& sync) const override;
};

}  // namespace orvel
