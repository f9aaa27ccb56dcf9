// A composition's time starts with its song: at the cut start the particle systems of its
// templates start over from their seeds, so the particles the preview shows at a song time are
// the ones the export records at that song time, however many frames each spent loading.
#pragma once

namespace engine {
class Object;
}

namespace orvel {

// Restarts every particle system under `root` that plays (or plays once woken) from its seed,
// its live particles cleared.
void restartParticles(engine::Object* root);

}  // namespace orvel
