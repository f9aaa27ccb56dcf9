// Runs the registered gesture recognisers once a frame, in the input stage, on the touches
// TouchInput hands over for that frame. Holds the screen's dots per inch, which turns the
// recognisers' centimetre thresholds into pixels. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/gestures/GestureRecognizer.h"

namespace engine {

class World;
class TouchInput;

class GestureSystem {
 public:
  // Headless screens and the desktop window measure at this unless told otherwise.
  static constexpr float kDefaultDotsPerInch = 160;

  explicit GestureSystem(World& world);
  ~GestureSystem();
  GestureSystem(const GestureSystem&) = delete;
  GestureSystem& operator=(const GestureSystem&) = delete;

  // The most recently made gesture system still alive, or null.
  static GestureSystem* current();

  float dotsPerInch() const { return dotsPerInch_; }
  // Values that are not finite and above zero are ignored.
  void setDotsPerInch(float dpi);

  // Every registered recogniser sees every touch, so a pan and a pinch can run together.
  // Adding one starts it afresh (touches already down are not followed); adding one already
  // registered does nothing. Removing one forgets its touches (no events).
  // Either is safe from inside a listener: a recogniser removed during a frame is not run again.
  void add(std::shared_ptr<GestureRecognizer> recognizer);
  void remove(const GestureRecognizer* recognizer);
  std::size_t size() const { return recognizers_.size(); }

 private:
  void installHook();
  void inputStage();

  World& world_;
  TouchInput* touches_ = nullptr;
  std::vector<int> hooks_;
  int generation_ = 0;
  float dotsPerInch_ = kDefaultDotsPerInch;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace engine
