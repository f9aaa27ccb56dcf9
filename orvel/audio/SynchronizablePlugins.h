// The record of a template's audio-reactive components, one list per synchronizer kind. Particle
// templates and fast-transition templates hold one each; adders and the template's own document
// fill it, and the beat settings walk it to write the user's values into affected entries.
#pragma once

#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

class SynchronizeParticle;
class SynchronizeColor;
class SynchronizeFlare;
class SynchronizeImageFill;
class SynchronizeLight;
class SynchronizeParticleNoice;
class SynchronizeParticleSize;
class SynchronizeParticleSpwamedSize;
class SynchronizePosition;
class SynchronizeRotation;
class SynchronizeScale;
class SynchronizeUiEffectToneMode;
class SynchronizeUIGradient;
class SynchronizeVibration;

// The fourteen lists, in their document order. Entries are weak: they never own the
// synchronizers (components of the same template object) and read null once those are gone.
struct SynchronizerLists {
  std::vector<engine::Ref<SynchronizeParticle>> _SynchronizeParticle;
  std::vector<engine::Ref<SynchronizeColor>> _SynchronizeColors;
  std::vector<engine::Ref<SynchronizeFlare>> _SynchronizeFlare;
  std::vector<engine::Ref<SynchronizeImageFill>> _SynchronizeImageFill;
  std::vector<engine::Ref<SynchronizeLight>> _SynchronizeLight;
  std::vector<engine::Ref<SynchronizeParticleNoice>> _SynchronizeParticleNoice;
  std::vector<engine::Ref<SynchronizeParticleSize>> _SynchronizeParticleSize;
  std::vector<engine::Ref<SynchronizeParticleSpwamedSize>> _SynchronizeParticleSpwamedSize;
  std::vector<engine::Ref<SynchronizePosition>> _SynchronizePosition;
  std::vector<engine::Ref<SynchronizeRotation>> _SynchronizeRotation;
  std::vector<engine::Ref<SynchronizeScale>> _SynchronizeScale;
  std::vector<engine::Ref<SynchronizeUiEffectToneMode>> _SynchronizeUiEffectToneMode;
  std::vector<engine::Ref<SynchronizeUIGradient>> _SynchronizeUIGradient;
  std::vector<engine::Ref<SynchronizeVibration>> _SynchronizeVibration;
};

// Reflects the fourteen lists of a record derived from SynchronizerLists (defined for the two
// record types below only).
template <typename T>
void reflectSynchronizerLists(engine::TypeBuilder<T>& t);

}  // namespace orvel

namespace Lumo {

// Held by particle templates (ParticleData).
struct SynchronizablePlugins : orvel::SynchronizerLists {
  static void reflect(engine::TypeBuilder<SynchronizablePlugins>& t);
};

}  // namespace Lumo

namespace Trelvo {

// Held by fast-transition templates.
struct SynchronizablePlugins : orvel::SynchronizerLists {
  static void reflect(engine::TypeBuilder<SynchronizablePlugins>& t);
};

}  // namespace Trelvo
