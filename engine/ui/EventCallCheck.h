// Checks the event calls of the UI widgets under an object against the scene as it is: each
// call's target, component type and method. Scene and template checks run it after loading, so
// a misspelt method shows up in a test rather than as a warning when a user taps.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Object;

class EventCallCheck {
 public:
  // One line per call that could not run now, naming the object path, the widget, the event and
  // the call's index: "Canvas/Apply: Button.onClick[1]: no component of 'Field' has a method
  // 'setTxt'". Inactive objects are checked too.
  static std::vector<std::string> problems(const Object& root);
};

}  // namespace engine
