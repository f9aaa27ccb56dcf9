// The slideshow theme's animation events: the animation shows the slots in passes and calls
// these at points its clips define, to refill the slots with the next photos and to choose the
// fade or the end.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Animator;
}

namespace orvel {

class Anim_event : public engine::Component {
 public:
  int cntImageCount = 0;  // photos shown in the current pass
  int totalImage = 1;     // 1-based number of the photo being shown
  bool isAnimationFinish = false;

  void falseValue();
  void DefaultImagePreview();
  void CheckImageCount();
  void BGChange();
  void isVideoFinish();

  static void reflect(engine::TypeBuilder<Anim_event>& t);

 private:
  engine::Animator* ownAnimator();
};

}  // namespace orvel
