// The user video's own control on the preview: a finger that comes down on the preview of a user
// video takes the video's picture to be moved by the fingers (MovementManager::OnVideoObject)
// and lets it go when every finger is up. A tap still reaches the preview under it (and pauses
// it); a drag does not. Its picture and the touch view go back to where they were for a new
// composition.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/ui/PointerEvent.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Object;
class UiImage;
}  // namespace engine

namespace sticker::EditText {

class VideoTouchControl : public engine::Component, public engine::DragHandler {
 public:
  engine::Ref<engine::Object> video;  // the picture the fingers move: the fitted one

  void awake() override;
  void lateUpdate() override;
  void onInitializePotentialDrag(engine::PointerEvent& e) override;
  void onBeginDrag(engine::PointerEvent&) override {}
  void onDrag(engine::PointerEvent&) override {}
  void onEndDrag(engine::PointerEvent&) override {}

  static void reflect(engine::TypeBuilder<VideoTouchControl>& t);

 private:
  bool held_ = false;
  orvel::ResetStep reset_;
};

}  // namespace sticker::EditText
