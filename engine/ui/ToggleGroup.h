// A set of toggles of which at most one is on (exactly one unless switching off is allowed):
// turning one on turns the others off, each with its change event.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  // Toggles that name this group join it while they are enabled.
  void add(Toggle& t);
  void remove(Toggle& t);
  // Turns every member but `on` off.
  void turnedOn(Toggle& on);
  bool anyOn() const;
  std::vector<Toggle*> activeToggles() const;
  void setAllTogglesOff();

  static void reflect(TypeBuilder<ToggleGroup>& b);

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
