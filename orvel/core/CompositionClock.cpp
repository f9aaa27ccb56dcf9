/*
 * Walks the particle systems below a root and starts them over; a null root does nothing.
 */
#include "orvel/core/CompositionClock.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Object.h"

namespace orvel {

void restartParticles(engine::Object* root) {
  if (!root) return;
  for (engine::ParticleSystem* system :
       root->getComponentsInChildren<engine::ParticleSystem>(true)) {
    // A stopped system that is not set to play on awake stays stopped.
    if (!system->isPlaying() && !system->main.playOnAwake) continue;
    system->stop(true);
    system->play();
  }
}

}  // namespace orvel
