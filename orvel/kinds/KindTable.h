// Registers the rules of every composition kind (see orvel/core/CompositionKind.h).
#pragma once

namespace orvel {

void registerCompositionKinds();

}  // namespace orvel
