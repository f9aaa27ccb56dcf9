// A rotation as a scene component ("RotationGesture" in documents); see GestureComponent.
#pragma once

#include "engine/gestures/GestureComponent.h"
#include "engine/gestures/RotationRecognizer.h"

namespace engine {

class RotationGesture : public GestureComponent {
 public:
  RotationGesture();
  RotationGesture(const RotationGesture& other);

  float startAngle = 2;  // degrees; see RotationRecognizer
  float deltaRotation() const { return rotation().deltaRotation(); }
  RotationRecognizer& rotation() const { return static_cast<RotationRecognizer&>(recognizer()); }

  static void reflect(TypeBuilder<RotationGesture>& b);

 protected:
  void configure() override;
};

}  // namespace engine
