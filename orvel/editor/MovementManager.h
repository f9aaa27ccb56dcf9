// Fingers on the editor surface: one finger drags the selected text or sticker holder (and the
// video surface when that is held), two turn and pinch it, always within the bounds of the
// surface and the scale limits below. Only the object a button or control selected moves.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Object;
class PanRecognizer;
class PinchRecognizer;
class RotationRecognizer;
}  // namespace engine

namespace sticker::EditText {

class MovementManager : public engine::Component {
 public:
  static MovementManager* instance;

  static constexpr float kMaxScale = 3.5f, kMinScale = 0.5f, kMinVideoScale = 0.2f;

  engine::Ref<engine::Object> MovementOBJ;        // the text or sticker holder moved
  engine::Ref<engine::Object> Video_MovementOBJ;  // the video surface moved
  // Drag speed in hundredths: 100 moves the holder as far as the finger, in editor units (the
  // surface's scale on screen taken out).
  float MoveableSpeed = 100;
  bool isDrag = false, isRotating = false;
  float maxXPosition = 324, maxYPosition = 576;  // half-extents of the allowed local position

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void onDestroy() override;

  void OnClickObject(engine::Object* MoveableObject);
  void OnVideoObject(engine::Object* MoveableObject);
  void OnReleaseObject();

  // The gesture steps, also what the recognisers call.
  void rotateBy(float degrees);
  void pinchBy(float scaleChange);
  void dragBy(engine::Vec2 screenPixels);

  static void reflect(engine::TypeBuilder<MovementManager>& t);

 private:
  void refreshMode();  // drag with one finger, rotate and pinch with more
  std::shared_ptr<engine::RotationRecognizer> rotation_;
  std::shared_ptr<engine::PinchRecognizer> pinch_;
  std::shared_ptr<engine::PanRecognizer> pan_;
};

}  // namespace sticker::EditText
