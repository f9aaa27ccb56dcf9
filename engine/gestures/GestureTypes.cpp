/*
 * Registers GestureComponent first and then the three concrete kinds, each naming it as the second
 * template argument, which ties them to the fields reflected there.
 */
#include "engine/gestures/GestureTypes.h"

#include "engine/gestures/PanGesture.h"
#include "engine/gestures/PinchGesture.h"
#include "engine/gestures/RotationGesture.h"
#include "engine/scene/Register.h"

namespace engine {

void registerGestureTypes() {
  registerComponent<GestureComponent>("GestureComponent");
  registerComponent<PanGesture, GestureComponent>("PanGesture");
  registerComponent<PinchGesture, GestureComponent>("PinchGesture");
  registerComponent<RotationGesture, GestureComponent>("RotationGesture");
}

}  // namespace engine
