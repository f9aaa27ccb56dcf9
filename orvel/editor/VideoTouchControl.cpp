/*
 * Hands the video's picture to MovementManager when a finger lands and releases it once no finger
 * is left. The two ends meet in held_: onInitializePotentialDrag sets it, and lateUpdate or the
 * reset step registered in awake clears it, so a hold does not carry over into a new composition.
 */
#include "orvel/editor/VideoTouchControl.h"

#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/preview/TemplateLoader.h"

namespace sticker::EditText {

namespace {

bool userVideo() { return orvel::currentCompositionKind() == orvel::CompositionKind::UserVideo; }

void placeAtRest(engine::Object* o) {
  if (!o) return;
  o->transform().setLocalPosition({0, 0, 0});
  o->transform().setLocalRotation(engine::Quat{});
  o->transform().setLocalScale(engine::Vec3::one());
}

}  // namespace

void VideoTouchControl::reflect(engine::TypeBuilder<VideoTouchControl>& t) {
  t.field("video", &VideoTouchControl::video);
}

void VideoTouchControl::awake() {
  reset_ = orvel::ResetStep(orvel::ResetStage::Templates, "video placement", [this] {
    // An aspect change keeps the composition, and where the user put its video.
    if (auto* loader = orvel::TemplateLoader::instance; loader && loader->IsCanvasChange) return;
    held_ = false;
    // Let go before the transforms are reset, so that the picture is no longer held when it
    // returns to rest.
    if (MovementManager* m = MovementManager::instance) m->OnReleaseObject();
    placeAtRest(video.get());
    if (LoadText* load = LoadText::instance) placeAtRest(load->VideoTouchView.get());
  });
}

void VideoTouchControl::lateUpdate() {
  // Other compositions have no video to move: taps and drags go to the preview as they did.
  if (auto* image = object().getComponent<engine::UiImage>()) image->raycastTarget = userVideo();
  // The fingers are polled because a tap that never becomes a drag brings no onEndDrag to release
  // on.
  if (held_ && fingersDown() == 0) {
    held_ = false;
    if (MovementManager* m = MovementManager::instance) m->OnReleaseObject();
  }
}

void VideoTouchControl::onInitializePotentialDrag(engine::PointerEvent&) {
  MovementManager* m = MovementManager::instance;
  engine::Object* picture = video.get();
  if (!m || !picture || !userVideo()) return;
  m->OnVideoObject(picture);
  held_ = true;
}

}  // namespace sticker::EditText
