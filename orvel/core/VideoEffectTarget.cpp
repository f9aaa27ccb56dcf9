/*
 * Picks the export state's video texture for an aspect and hands it to an effect's camera and raw
 * image, so that both ends share one texture.
 */
#include "orvel/core/VideoEffectTarget.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "orvel/core/ExportController.h"

namespace orvel {

// Returns a reference to the member itself, so assigning through it replaces the texture in the
// export state.
std::shared_ptr<engine::RenderTexture>& videoEffectTexture(ExportController& ec, Aspect aspect) {
  return byAspect(aspect, ec._myRenderTexture_720X1280_Video, ec._myRenderTexture_720X900_Video,
                  ec._myRenderTexture_720X720_Video, ec._myRenderTexture_1280X720_Video);
}

void pointVideoEffect(engine::Object* effect, ExportController& ec) {
  if (!effect) return;
  const std::shared_ptr<engine::RenderTexture>& texture = videoEffectTexture(ec, ec.CurrentSize);
  // The camera and the picture are looked up separately; an effect with only one of them still
  // gets that one set.
  if (auto* cam = effect->getComponentInChildren<engine::Camera>(true))
    cam->targetTexture = texture;
  if (auto* raw = effect->getComponentInChildren<engine::UiRawImage>(true))
    raw->renderTexture = texture;
}

}  // namespace orvel
