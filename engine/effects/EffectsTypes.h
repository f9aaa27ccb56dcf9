// Registration of the effects module's components: lights, 2D lights, lens flares, line
// renderers, UI gradient and UI tone. Called once at start-up (orvel::Core does).
#pragma once

namespace engine {

void registerEffectsTypes();

}  // namespace engine
