/*
 * Registers the effect components with the scene's type system, naming for each derived type the
 * base whose registration it builds on. Order matters: render types come first, then each base
 * ahead of the types that name it, as with LightBase before Light.
 */
#include "engine/effects/EffectsTypes.h"

#include "engine/effects/LensFlare.h"
#include "engine/effects/Light.h"
#include "engine/effects/LineRenderer.h"
#include "engine/effects/UiGradient.h"
#include "engine/effects/UiTone.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Register.h"

namespace engine {

void registerEffectsTypes() {
  registerRenderTypes();  // the Renderer base first
  registerComponent<LightBase>("LightBase");
  registerComponent<Light, LightBase>("Light");
  registerComponent<Light2D, LightBase>("Light2D");
  registerComponent<LensFlare, Renderer>("LensFlare");
  registerComponent<LineRenderer, Renderer>("LineRenderer");
  registerComponent<UiMeshEffect>("UiMeshEffect");
  registerComponent<UiGradient, UiMeshEffect>("UiGradient");
  registerComponent<UiTone, UiMeshEffect>("UiTone");
}

}  // namespace engine
