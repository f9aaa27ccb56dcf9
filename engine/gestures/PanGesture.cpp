/*
 * Gives the base a new PanRecognizer in both constructors, so a copy shares no touches or
 * listeners with its source, and passes startDistance on through configure() at each enable.
 */
#include "engine/gestures/PanGesture.h"

#include "engine/scene/TypeBuilder.h"

namespace engine {

PanGesture::PanGesture() : GestureComponent(std::make_shared<PanRecognizer>()) {}

PanGesture::PanGesture(const PanGesture& other)
    : GestureComponent(other, std::make_shared<PanRecognizer>()),
      startDistance(other.startDistance) {}

void PanGesture::reflect(TypeBuilder<PanGesture>& b) {
  b.field("startDistance", &PanGesture::startDistance);
}

void PanGesture::configure() { pan().setStartDistance(startDistance); }

}  // namespace engine
