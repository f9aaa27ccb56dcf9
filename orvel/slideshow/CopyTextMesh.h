// A text mesh inside a theme that follows a UI text, every frame (the styled copy of a name).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

class CopyTextMesh : public engine::Component {
 public:
  engine::Ref<engine::Component> simpleText;  // UI text
  void lateUpdate() override;
  static void reflect(engine::TypeBuilder<CopyTextMesh>& t);
};

}  // namespace orvel
