// A pinch as a scene component ("PinchGesture" in documents); see GestureComponent.
#pragma once

#include "engine/gestures/GestureComponent.h"
#include "engine/gestures/PinchRecognizer.h"

namespace engine {

class PinchGesture : public GestureComponent {
 public:
  PinchGesture();
  PinchGesture(const PinchGesture& other);

  float startDistance = 0.1f;  // centimetres; see PinchRecognizer
  float deltaScale() const { return pinch().deltaScale(); }
  PinchRecognizer& pinch() const { return static_cast<PinchRecognizer&>(recognizer()); }

  static void reflect(TypeBuilder<PinchGesture>& b);

 protected:
  void configure() override;
};

}  // namespace engine
