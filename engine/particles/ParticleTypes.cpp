/*
 * Registers the particle component under its scene name, once the render types it builds on are
 * known.
 */
#include "engine/particles/ParticleTypes.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Register.h"

namespace engine {

void registerParticleTypes() {
  registerRenderTypes();  // the Renderer base first
  registerComponent<ParticleSystem, Renderer>("ParticleSystem");
}

}  // namespace engine
