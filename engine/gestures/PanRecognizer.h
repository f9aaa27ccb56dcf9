// Pan: the touches' centre moving across the screen. Recognised once the centre has travelled
// the start distance; each event then reports the centre's movement since the last event.
#pragma once

#include "engine/gestures/GestureRecognizer.h"

namespace engine {

class PanRecognizer : public GestureRecognizer {
 public:
  // One to ten touches, recognised after 0.5 cm.
  PanRecognizer() : GestureRecognizer(1, 10) {}

  // Centimetres the centre travels (straight-line, from where the touches came into range)
  // before the pan is recognised; 0 recognises the first movement. Negative reads as 0.
  void setStartDistance(float centimetres) { startDistance_ = centimetres > 0 ? centimetres : 0; }
  float startDistance() const { return startDistance_; }

  // Screen pixels (y up) since the last event; the first event holds all the travel since the
  // touches came into range, so the deltas of one pan add up to the whole movement.
  Vec2 deltaTranslation() const { return delta_; }

 protected:
  void accumulate(const Motion& m) override { total_ = total_ + m.translation; }
  bool startReached(float dotsPerInch) const override {
    float travelled = total_.length();
    return travelled > 0 && travelled >= pixels(startDistance_, dotsPerInch);
  }
  void takeTotalsAsDeltas() override { delta_ = total_; }
  bool takeMotionAsDeltas(const Motion& m) override {
    delta_ = m.translation;
    return delta_.x != 0 || delta_.y != 0;
  }
  void clearDeltas() override { delta_ = {}; }
  void clearTotals() override { total_ = {}; }

 private:
  float startDistance_ = 0.5f;
  Vec2 total_, delta_;
};

}  // namespace engine
