// Rotation: the touches turning about their centre. Recognised once they have turned by the
// start angle; each event then reports the turn since the last event, in degrees.
#pragma once

#include <cmath>

#include "engine/gestures/GestureRecognizer.h"

namespace engine {

class RotationRecognizer : public GestureRecognizer {
 public:
  // Two touches, recognised after 2 degrees.
  RotationRecognizer() : GestureRecognizer(2, 2) {}

  // Degrees turned (either way) before the rotation is recognised; 0 recognises the first turn.
  // Negative reads as 0.
  void setStartAngle(float degrees) { startAngle_ = degrees > 0 ? degrees : 0; }
  float startAngle() const { return startAngle_; }

  // Degrees, counter-clockwise on the screen positive (screen y points up), since the touches
  // came into range, and since the last event. Turns add up past a full circle. The first event
  // holds the whole turn so far, so the deltas of one rotation add up to rotation().
  float rotation() const { return total_; }
  float deltaRotation() const { return delta_; }

 protected:
  void accumulate(const Motion& m) override { total_ += m.rotation; }
  bool startReached(float) const override {
    float turned = std::abs(total_);
    return turned > 0 && turned >= startAngle_;
  }
  void takeTotalsAsDeltas() override { delta_ = total_; }
  bool takeMotionAsDeltas(const Motion& m) override {
    delta_ = m.rotation;
    return delta_ != 0;
  }
  void clearDeltas() override { delta_ = 0; }
  void clearTotals() override { total_ = 0; }

 private:
  float startAngle_ = 2;
  float total_ = 0, delta_ = 0;
};

}  // namespace engine
