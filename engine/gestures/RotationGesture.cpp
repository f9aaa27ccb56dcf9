/*
 * Ties the rotation component to a RotationRecognizer of its own: both constructors make a new
 * one, and configure passes the reflected startAngle on to it.
 */
#include "engine/gestures/RotationGesture.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

RotationGesture::RotationGesture() : GestureComponent(std::make_shared<RotationRecognizer>()) {}

RotationGesture::RotationGesture(const RotationGesture& other)
    : GestureComponent(other, std::make_shared<RotationRecognizer>()),
      startAngle(other.startAngle) {}

void RotationGesture::reflect(TypeBuilder<RotationGesture>& b) {
  b.field("startAngle", &RotationGesture::startAngle);
}

void RotationGesture::configure() { rotation().setStartAngle(startAngle); }

}  // namespace engine
