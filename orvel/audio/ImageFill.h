// A level meter: a row of objects shown up to the fill amount of the UI image on this object.
// Object i stands for (i + 1) / n of the fill and shows while its value is below the amount.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Object;
}

namespace orvel {

class ImageFill : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> _Object;
  std::vector<float> _value;  // filled at the first start

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<ImageFill>& t);
};

}  // namespace orvel
