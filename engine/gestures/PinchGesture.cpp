/*
 * Ties the pinch component to a PinchRecognizer of its own: both constructors make a new one, and
 * configure passes the reflected startDistance on to it.
 */
#include "engine/gestures/PinchGesture.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

PinchGesture::PinchGesture() : GestureComponent(std::make_shared<PinchRecognizer>()) {}

PinchGesture::PinchGesture(const PinchGesture& other)
    : GestureComponent(other, std::make_shared<PinchRecognizer>()),
      startDistance(other.startDistance) {}

void PinchGesture::reflect(TypeBuilder<PinchGesture>& b) {
  b.field("startDistance", &PinchGesture::startDistance);
}

void PinchGesture::configure() { pinch().setStartDistance(startDistance); }

}  // namespace engine
