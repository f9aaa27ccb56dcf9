// A picker button: the thumbnail in its frame, the name under it, the selection border and the
// new-item badge. The select button is named here so the picker can bind it to its item.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Button;
}

namespace orvel {

class ThemeContainer : public engine::Component {
 public:
  engine::Ref<engine::Button> _SelectThemeOrTransaction;
  static void reflect(engine::TypeBuilder<ThemeContainer>& t);
};

}  // namespace orvel
