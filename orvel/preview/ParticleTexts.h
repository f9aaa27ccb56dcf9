// The user's texts on the particle template: slot i of the template's editable texts shows
// entry i of a text record, on every UI text and every text-mesh text of the slot.
#pragma once

#include "orvel/core/HostRecords.h"

namespace orvel {

// The export state's particle texts become `texts`; then, on the current particle instance (the
// settings' _CurrentParticle), every UI text of every slot shows its entry, and in a second pass
// every text-mesh text. An empty record writes no text. Throws std::out_of_range at the first
// slot without an entry (the texts written before it stay); without a particle instance only
// the export state changes.
void applyParticleTexts(const TextData& texts);

}  // namespace orvel
