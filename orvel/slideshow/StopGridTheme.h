// The end of a grid theme: its animation calls StoryStop when it is over.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

// Called by the grid theme's animation at its end.
class StopGridTheme : public engine::Component {
 public:
  static StopGridTheme* instance;
  void onEnable() override;
  void onDestroy() override;
  void StoryStop();
  static void reflect(engine::TypeBuilder<StopGridTheme>& t);
};

}  // namespace orvel
