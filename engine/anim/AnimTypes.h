// Registration of the animation module: the Animator component and the clip and controller
// asset kinds. Called once at start-up (orvel::Core does).
#pragma once

namespace engine {

void registerAnimTypes();

}  // namespace engine
