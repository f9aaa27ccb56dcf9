/*
 * Registers the Animator component by name, then the loaders for the assets it plays.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/scene/Register.h"

namespace engine {

void registerAnimTypes() {
  registerComponent<Animator>("Animator");
  registerAnimationAssetLoaders();
}

}  // namespace engine
