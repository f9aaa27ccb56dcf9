// A canvas: the root of a UI tree. Overlay canvases draw over everything on the screen; camera
// canvases draw in their camera's target after its scene (laid out to that target); world-space
// canvases are placed in the world and drawn by cameras that see their layer. A root screen
// canvas lays itself out each frame: rect size = target size / scale factor, scaled so one
// canvas unit is scaleFactor target pixels, with (0, 0) of the target at its bottom-left.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class Camera;
class Graphic;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

template <>
struct EnumNames<CanvasRenderMode> {
  static constexpr std::pair<CanvasRenderMode, std::string_view> values[] = {
      {CanvasRenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
      {CanvasRenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"},
      {CanvasRenderMode::WorldSpace, "WorldSpace"}};
};

class Canvas : public Component {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  // ScreenSpaceCamera: the camera whose target it is drawn into (none: drawn as overlay).
  // WorldSpace: unused (every camera that sees the layer draws it).
  Ref<Camera> worldCamera;
  // ScreenSpaceCamera: world units in front of the camera (kept for layout code that reads it).
  float planeDistance = 100;
  // Among root canvases of one target, higher draws later; a nested canvas with overrideSorting
  // draws after its root's other graphics, ordered by this.
  int sortingOrder = 0;
  bool overrideSorting = false;

  // Target pixels per canvas unit: the scaler's, or 1 without one. Valid after the canvas was
  // laid out this frame (render stage) or after layout().
  float scaleFactor() const { return scaleFactor_; }
  bool isRootCanvas() const;
  // The outermost canvas this one belongs to (itself when root).
  Canvas* rootCanvas();

  // Root screen canvases: sizes and places the rect for a target of the given pixels, taking
  // the scale from a CanvasScaler on the same object. The render system calls it each frame;
  // layout code may call it to read sizes before the first frame.
  void layout(int targetWidth, int targetHeight);
  // Enabled graphics on active objects under this canvas, in drawing order.
  std::vector<Graphic*> graphicsInOrder() const;
  // Canvas-unit point of this (root) canvas from a target pixel (origin bottom-left).
  Vec2 pixelToCanvas(Vec2 pixel) const;

  // Root canvases: canvas-local units to screen pixels (origin bottom-left) as last drawn on
  // the screen; none when it is not on the screen (world space, a render texture's camera).
  std::optional<Mat4> screenFromCanvas() const { return screenFromCanvas_; }
  // The render system's: where the last layout put it.
  void setScreenFromCanvas(std::optional<Mat4> m) { screenFromCanvas_ = m; }
  // Canvas-local units to pass pixels (origin bottom-left) from the last layout.
  const Mat4& placement() const { return placement_; }

  static void reflect(TypeBuilder<Canvas>& b);

 private:
  float scaleFactor_ = 1;
  Mat4 placement_;
  std::optional<Mat4> screenFromCanvas_;
};

}  // namespace engine
