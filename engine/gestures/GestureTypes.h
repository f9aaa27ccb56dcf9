// Registers the gesture component types (PanGesture, PinchGesture, RotationGesture) with the
// type registry, for documents. Idempotent.
#pragma once

namespace engine {

void registerGestureTypes();

}  // namespace engine
