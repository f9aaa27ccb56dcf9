/*
 * Holds the colour settings for a SynchronizeColor, registers them as named fields and assigns
 * them to the synchronizer it is given.
 */
#include "orvel/beats/AddInSynchronizeColor.h"

#include "engine/scene/TypeBuilder.h"

namespace orvel {

void AddInSynchronizeColor::reflect(engine::TypeBuilder<AddInSynchronizeColor>& t) {
  t.field("Beats", &AddInSynchronizeColor::Beats)
      .field("UseWithoutSelf", &AddInSynchronizeColor::UseWithoutSelf)
      .field("beatColors", &AddInSynchronizeColor::beatColors)
      .field("restColor", &AddInSynchronizeColor::restColor)
      .field("_ImageList", &AddInSynchronizeColor::_ImageList)
      .field("_TextList", &AddInSynchronizeColor::_TextList)
      .field("_ParticleSystem", &AddInSynchronizeColor::_ParticleSystem)
      .field("_Lights", &AddInSynchronizeColor::_Lights);
  reflectRegistration(t);
}

// The target lists are handed over as they stand, with no check for empty lists or entries, and
// the references still point to the objects chosen on the template.
void AddInSynchronizeColor::copySettings(SynchronizeColor& sync) const {
  sync.Beats = Beats;
  sync.UseWithoutSelf = UseWithoutSelf;
  sync.beatColors = beatColors;
  sync.restColor = restColor;
  sync._ImageList = _ImageList;
  sync._TextList = _TextList;
  sync._ParticleSystem = _ParticleSystem;
  sync._Lights = _Lights;
}

}  // namespace orvel
