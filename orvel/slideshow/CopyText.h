// A text inside a theme that copies another text once, when first enabled.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

class CopyText : public engine::Component {
 public:
  engine::Ref<engine::Component> originaltext;  // UI text
  void onEnable() override;
  static void reflect(engine::TypeBuilder<CopyText>& t);

 private:
  bool copied_ = false;
};

}  // namespace orvel
