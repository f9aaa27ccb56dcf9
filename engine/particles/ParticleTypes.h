// Registration of the particle module's components. Called once at start-up (orvel::Core does).
#pragma once

namespace engine {

void registerParticleTypes();

}  // namespace engine
