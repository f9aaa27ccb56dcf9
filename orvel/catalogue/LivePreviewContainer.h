// One live thumbnail's stage, instantiated off screen per catalogue item: a camera (first child)
// that draws only the item's instance into the thumbnail's texture, and the slot that holds it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Object;
}

namespace orvel {

class LivePreviewContainer : public engine::Component {
 public:
  engine::Ref<engine::Object> ThemeParent;  // the content slot
  engine::Ref<engine::Component> _ThemeName;
  static void reflect(engine::TypeBuilder<LivePreviewContainer>& t);
};

}  // namespace orvel
