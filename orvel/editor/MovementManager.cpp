/*
 * Turns finger gestures into changes to the local position, rotation and scale of the held
 * objects. onEnable registers three recognisers whose callbacks reach rotateBy, pinchBy and dragBy
 * through the static instance. Those steps count the fingers again before acting, then change
 * whatever MovementOBJ and Video_MovementOBJ refer to, skipping an empty reference. OnClickObject
 * and OnVideoObject fill one reference and empty the other. The frame's update copies a held
 * video's transform onto the touch view that LoadText refers to.
 */
#include "orvel/editor/MovementManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/PanRecognizer.h"
#include "engine/gestures/PinchRecognizer.h"
#include "engine/gestures/RotationRecognizer.h"
#include "engine/render/Canvas.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/TextControll.h"

namespace sticker::EditText {

MovementManager* MovementManager::instance = nullptr;

namespace {

// Editor units per screen pixel: the surface is the editor's 720-wide space scaled onto the
// preview on screen.
float unitsPerPixel() {
  TextControll* control = TextControll::instance;
  engine::UiRawImage* surface = control ? control->_RawImage.get() : nullptr;
  if (!surface) return 1;
  const engine::Canvas* canvas = surface->canvas();
  // Pixels per editor unit: a surface scale of 0.5 on a canvas with scale factor 3 gives 1.5, so
  // one pixel is 2/3 of a unit. Without a surface, or with a scale that is not positive, the
  // result is 1, which also avoids dividing by zero.
  const float pixels = surface->transform().lossyScale().x * (canvas ? canvas->scaleFactor() : 1);
  return pixels > 0 ? 1 / pixels : 1;
}

// Units of the object's own canvas per editor unit. The user video's canvas spans the same
// picture as the editor surface but is 720 units wide in every aspect, while the editor's is the
// video's width at 720 lines (1280 in 16:9): moved by editor units, the video would outrun the
// finger there.
float ownUnitsPerEditorUnit(const engine::Object& o) {
  TextControll* control = TextControll::instance;
  engine::UiRawImage* surface = control ? control->_RawImage.get() : nullptr;
  const auto* picture = o.getComponent<engine::UiRawImage>();
  const engine::Canvas* canvas = picture ? picture->canvas() : nullptr;
  if (!surface || !canvas) return 1;
  const float editorWidth = surface->transform().rectSize().x;
  const float ownWidth = canvas->transform().rectSize().x;
  // With an editor 1280 wide and a canvas 720 wide this gives 0.5625. A width of zero falls back
  // to 1.
  return editorWidth > 0 && ownWidth > 0 ? ownWidth / editorWidth : 1;
}

// The change is added, not multiplied, and the limits are tested on x alone. Reaching a limit
// makes the scale uniform: 3.4 plus 0.2 is 3.6, so x, y and z become 3.5.
void scaleWithin(engine::Object* o, float change, float minimum) {
  if (!o) return;
  engine::Vec3 s = o->transform().localScale();
  s = {s.x + change, s.y + change, s.z + change};
  if (s.x >= MovementManager::kMaxScale)
    s = engine::Vec3::one() * MovementManager::kMaxScale;
  else if (s.x <= minimum)
    s = engine::Vec3::one() * minimum;
  o->transform().setLocalScale(s);
}

}  // namespace

void MovementManager::reflect(engine::TypeBuilder<MovementManager>& t) {
  t.field("MoveableSpeed", &MovementManager::MoveableSpeed);
  t.method("OnReleaseObject", &MovementManager::OnReleaseObject);
}

void MovementManager::awake() { instance = this; }

void MovementManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void MovementManager::onEnable() {
  engine::GestureSystem* gestures = engine::GestureSystem::current();
  if (!gestures) return;
  rotation_ = std::make_shared<engine::RotationRecognizer>();
  pinch_ = std::make_shared<engine::PinchRecognizer>();
  pan_ = std::make_shared<engine::PanRecognizer>();
  pan_->setTouchRange(1, 2);
  pan_->setStartDistance(0.5f);
  // The callbacks capture raw pointers because a recogniser holding a shared_ptr to itself would
  // never be freed. Going through instance makes a late gesture do nothing once the manager is
  // destroyed.
  rotation_->onRecognized([r = rotation_.get()](engine::GestureRecognizer&) {
    if (instance) instance->rotateBy(r->deltaRotation());
  });
  pinch_->onRecognized([p = pinch_.get()](engine::GestureRecognizer&) {
    if (instance) instance->pinchBy(p->deltaScale());
  });
  pan_->onRecognized([p = pan_.get()](engine::GestureRecognizer&) {
    if (instance) instance->dragBy(p->deltaTranslation());
  });
  gestures->add(rotation_);
  gestures->add(pinch_);
  gestures->add(pan_);
}

void MovementManager::onDisable() {
  // Removal comes before the resets because it needs the recognisers' addresses. The pointers are
  // null if onEnable found no gesture system.
  if (engine::GestureSystem* gestures = engine::GestureSystem::current())
    for (const engine::GestureRecognizer* r :
         {static_cast<engine::GestureRecognizer*>(rotation_.get()),
          static_cast<engine::GestureRecognizer*>(pinch_.get()),
          static_cast<engine::GestureRecognizer*>(pan_.get())})
      if (r) gestures->remove(r);
  rotation_.reset();
  pinch_.reset();
  pan_.reset();
}

void MovementManager::update() {
  refreshMode();
  if (engine::Object* video = Video_MovementOBJ.get())
    if (LoadText* load = LoadText::instance)
      if (engine::Object* view = load->VideoTouchView.get()) {
        engine::Transform& t = view->transform();
        t.setLocalPosition(video->transform().localPosition());
        t.setRectSize(video->transform().rectSize());
        t.setLocalRotation(video->transform().localRotation());
        t.setLocalScale(video->transform().localScale());
      }
}

void MovementManager::refreshMode() {
  // No finger down clears both modes, and since one count decides both, a drag and a turn cannot
  // act in the same step.
  const int fingers = fingersDown();
  isDrag = fingers == 1;
  isRotating = fingers > 1;
}

void MovementManager::OnClickObject(engine::Object* MoveableObject) {
  MovementOBJ = MoveableObject;
  Video_MovementOBJ = nullptr;
}

void MovementManager::OnVideoObject(engine::Object* MoveableObject) {
  MovementOBJ = nullptr;
  Video_MovementOBJ = MoveableObject;
  // Lines the touch view up at once instead of waiting for the next frame.
  update();
}

void MovementManager::OnReleaseObject() {
  MovementOBJ = nullptr;
  Video_MovementOBJ = nullptr;
}

void MovementManager::rotateBy(float degrees) {
  refreshMode();  // the gestures run before the frame's update
  if (!isRotating) return;
  for (engine::Object* o : {MovementOBJ.get(), Video_MovementOBJ.get()})
    if (o)
      o->transform().setLocalRotation(o->transform().localRotation() *
                                      engine::Quat::fromAxisAngle({0, 0, 1}, degrees));
}

void MovementManager::pinchBy(float scaleChange) {
  refreshMode();  // the gestures run before the frame's update
  if (!isRotating) return;
  scaleWithin(MovementOBJ.get(), scaleChange, kMinScale);
  scaleWithin(Video_MovementOBJ.get(), scaleChange, kMinVideoScale);
}

void MovementManager::dragBy(engine::Vec2 screenPixels) {
  refreshMode();  // the gestures run before the frame's update
  if (!isDrag) return;
  // At speed 100 and 0.5 units per pixel, a 10 pixel drag moves a holder 5 units; speed 50 halves
  // that.
  const float k = MoveableSpeed / 100 * unitsPerPixel();
  for (engine::Object* o : {MovementOBJ.get(), Video_MovementOBJ.get()}) {
    if (!o) continue;
    const float own = o == Video_MovementOBJ.get() ? ownUnitsPerEditorUnit(*o) : 1;
    engine::Transform& t = o->transform();
    engine::Vec3 p = t.localPosition();
    p = {p.x + screenPixels.x * k * own, p.y + screenPixels.y * k * own, 0};
    // The bounds are converted along with the step. At a ratio of 0.5625 the video may reach
    // 182.25 across and 324 up or down, the same part of the picture as 324 and 576 for a holder.
    p.x = std::clamp(p.x, -maxXPosition * own, maxXPosition * own);
    p.y = std::clamp(p.y, -maxYPosition * own, maxYPosition * own);
    t.setLocalPosition(p);
  }
}

}  // namespace sticker::EditText
