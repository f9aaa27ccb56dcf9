// A mirror inside a theme: the image on this object shows another image's sprite, every frame.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class UiImage;
}

namespace orvel {

class VideoImageFlip : public engine::Component {
 public:
  engine::Ref<engine::UiImage> imgDuplicate;
  void lateUpdate() override;
  static void reflect(engine::TypeBuilder<VideoImageFlip>& t);
};

}  // namespace orvel
