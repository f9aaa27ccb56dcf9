// A pan as a scene component ("PanGesture" in documents); see GestureComponent.
#pragma once

#include "engine/gestures/GestureComponent.h"
#include "engine/gestures/PanRecognizer.h"

namespace engine {

class PanGesture : public GestureComponent {
 public:
  PanGesture();
  PanGesture(const PanGesture& other);

  float startDistance = 0.5f;  // centimetres; see PanRecognizer
  Vec2 deltaTranslation() const { return pan().deltaTranslation(); }
  PanRecognizer& pan() const { return static_cast<PanRecognizer&>(recognizer()); }

  static void reflect(TypeBuilder<PanGesture>& b);

 protected:
  void configure() override;
};

}  // namespace engine
