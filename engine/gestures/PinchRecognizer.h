// Pinch: the touches spreading apart or closing in. Recognised once their spread (mean distance
// from their centre) has changed by the start distance; each event then reports the change of
// the scale (spread now over spread at the start) since the last event.
#pragma once

#include <cmath>

#include "engine/gestures/GestureRecognizer.h"

namespace engine {

class PinchRecognizer : public GestureRecognizer {
 public:
  // Two touches, recognised after the spread changed by 0.1 cm.
  PinchRecognizer() : GestureRecognizer(2, 2) {}

  // Centimetres the spread grows or shrinks before the pinch is recognised; 0 recognises the
  // first change. Negative reads as 0.
  void setStartDistance(float centimetres) { startDistance_ = centimetres > 0 ? centimetres : 0; }
  float startDistance() const { return startDistance_; }

  // The scale since the touches came into range (1 = unchanged, 2 = twice as far apart) and its
  // change since the last event. The first event holds the whole change so far, so the deltas
  // of one pinch add up to its scale minus 1: adding them to an object's scale follows the
  // fingers.
  float scale() const { return scale_; }
  float deltaScale() const { return delta_; }

 protected:
  void accumulate(const Motion& m) override {
    scale_ *= m.scale;
    spreadChange_ += m.spread;
  }
  bool startReached(float dotsPerInch) const override {
    float change = std::abs(spreadChange_);
    return scale_ != 1 && change > 0 && change >= pixels(startDistance_, dotsPerInch);
  }
  void takeTotalsAsDeltas() override {
    delta_ = scale_ - 1;
    reported_ = scale_;
  }
  bool takeMotionAsDeltas(const Motion&) override {
    delta_ = scale_ - reported_;
    reported_ = scale_;
    return delta_ != 0;
  }
  void clearDeltas() override { delta_ = 0; }
  void clearTotals() override {
    scale_ = reported_ = 1;
    spreadChange_ = 0;
  }

 private:
  float startDistance_ = 0.1f;
  float scale_ = 1, reported_ = 1, spreadChange_ = 0, delta_ = 0;
};

}  // namespace engine
