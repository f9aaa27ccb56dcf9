// Sizes an object asks of the layout group it is in: minimum, preferred and flexible width and
// height (a negative value leaves that one to the object's own layout group, or 0), or to be
// left out of the group's layout altogether.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  // Share of the space left after preferred sizes, relative to the siblings' shares.
  float flexibleWidth = -1, flexibleHeight = -1;

  static void reflect(TypeBuilder<LayoutElement>& b);
};

}  // namespace engine
