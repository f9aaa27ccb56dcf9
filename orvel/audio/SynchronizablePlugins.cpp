/*
 * Registers the synchronizer lists of both record types with the engine's type builder. Each
 * record's reflect forwards to one shared template, which names every list inherited from
 * SynchronizerLists, so the two records cannot drift apart in names or order. The header only
 * forward-declares the synchronizers; their full definitions are included here.
 */
#include "orvel/audio/SynchronizablePlugins.h"

#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"

namespace orvel {

namespace {
// The base's list as a member of the derived record, which is what the builder takes.
template <typename T, typename F>
F T::*inRecord(F SynchronizerLists::*member) {
  // Taking the address of an inherited member through the base yields a pointer typed on
  // SynchronizerLists, not on T. The cast changes that type only and still designates the same
  // list.
  return static_cast<F T::*>(member);
}
}  // namespace

template <typename T>
void reflectSynchronizerLists(engine::TypeBuilder<T>& t) {
  using L = SynchronizerLists;
  // A list added to SynchronizerLists needs its own entry here, or neither record reflects it.
  // Note the plural in _SynchronizeColors, which is part of the name.
  t.field("_SynchronizeParticle", inRecord<T>(&L::_SynchronizeParticle))
      .field("_SynchronizeColors", inRecord<T>(&L::_SynchronizeColors))
      .field("_SynchronizeFlare", inRecord<T>(&L::_SynchronizeFlare))
      .field("_SynchronizeImageFill", inRecord<T>(&L::_SynchronizeImageFill))
      .field("_SynchronizeLight", inRecord<T>(&L::_SynchronizeLight))
      .field("_SynchronizeParticleNoice", inRecord<T>(&L::_SynchronizeParticleNoice))
      .field("_SynchronizeParticleSize", inRecord<T>(&L::_SynchronizeParticleSize))
      .field("_SynchronizeParticleSpwamedSize", inRecord<T>(&L::_SynchronizeParticleSpwamedSize))
      .field("_SynchronizePosition", inRecord<T>(&L::_SynchronizePosition))
      .field("_SynchronizeRotation", inRecord<T>(&L::_SynchronizeRotation))
      .field("_SynchronizeScale", inRecord<T>(&L::_SynchronizeScale))
      .field("_SynchronizeUiEffectToneMode", inRecord<T>(&L::_SynchronizeUiEffectToneMode))
      .field("_SynchronizeUIGradient", inRecord<T>(&L::_SynchronizeUIGradient))
      .field("_SynchronizeVibration", inRecord<T>(&L::_SynchronizeVibration));
}

// The template's body exists only in this file, so each record type must be instantiated here. A
// further record without such a line would compile against the header and fail to link.
template void reflectSynchronizerLists(engine::TypeBuilder<Lumo::SynchronizablePlugins>&);
template void reflectSynchronizerLists(engine::TypeBuilder<Trelvo::SynchronizablePlugins>&);

}  // namespace orvel

void Lumo::SynchronizablePlugins::reflect(engine::TypeBuilder<SynchronizablePlugins>& t) {
  orvel::reflectSynchronizerLists(t);
}

void Trelvo::SynchronizablePlugins::reflect(engine::TypeBuilder<SynchronizablePlugins>& t) {
  orvel::reflectSynchronizerLists(t);
}
