/*
 * Turns a target size in pixels into the scale that Canvas::layout() divides by. Each mode
 * computes a candidate, and one final check replaces unusable results with 1.
 */
#include "engine/render/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/TypeBuilder.h"

namespace engine {

float CanvasScaler::scaleFor(Vec2 target) const {
  float s = 1;
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) {
    s = scaleFactor;
  } else if (referenceResolution.x > 0 && referenceResolution.y > 0 && target.x > 0 &&
             target.y > 0) {
    float sx = target.x / referenceResolution.x, sy = target.y / referenceResolution.y;
    switch (screenMatchMode) {
      case ScreenMatchMode::MatchWidthOrHeight: {
        // Interpolated in log space so that width and height count equally at 0.5.
        float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // With ratios 4 and 1 at 0.5 this gives 2, where a linear blend would give 2.5.
        s = std::exp2(std::lerp(std::log2(sx), std::log2(sy), m));
        break;
      }
      case ScreenMatchMode::Expand:
        // The smaller ratio keeps the canvas at least as large as the reference: 1600x600 against
        // 800x600 gives scale 1 and a 1600x600 canvas.
        s = std::min(sx, sy);
        break;
      case ScreenMatchMode::Shrink:
        // The larger ratio keeps the canvas within the reference: the same target gives scale 2
        // and an 800x300 canvas.
        s = std::max(sx, sy);
        break;
    }
  }
  // Also catches a zero, negative or NaN scaleFactor, which reaches this point unchecked.
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

void CanvasScaler::reflect(TypeBuilder<CanvasScaler>& b) {
  b.field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .field("scaleFactor", &CanvasScaler::scaleFactor)
      .field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("screenMatchMode", &CanvasScaler::screenMatchMode)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
