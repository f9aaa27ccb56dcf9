// The common part of the touch gesture recognisers (pan, pinch, rotation): which touches a
// recogniser follows, when its gesture is recognised and completed, and the listeners told so.
// Pure logic over frames of touches, no world: GestureSystem runs registered recognisers each
// frame, and tests drive one directly with tables of touch frames.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/TouchInput.h"

namespace engine {

// Possible: following touches, not recognised yet (also with no touches at all). Began and
// Changed: the gesture runs (recognised this frame, or moved on since). Ended: its touches
// lifted or fell below the minimum. Canceled: one of its touches was canceled.
enum class GestureState { Possible, Began, Changed, Ended, Canceled };

class GestureRecognizer {
 public:
  using Listener = std::function<void(GestureRecognizer&)>;

  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;
  virtual ~GestureRecognizer() = default;

  // Touches it follows: the first `maximum` touches to go down while it listens; touches that go
  // down while it is full are ignored for their whole life. The gesture runs while at least
  // `minimum` are down. Clamped to 1 <= minimum <= maximum; takes effect from the next frame.
  void setTouchRange(int minimum, int maximum);
  int minimumTouches() const { return minimum_; }
  int maximumTouches() const { return maximum_; }

  // Recognised: the frame the gesture starts and every later frame in which its value changes.
  // Completed: once when a recognised gesture ends or is canceled (state() says which); the
  // deltas read zero then. Listeners run guarded, in the order added; a listener may add or
  // remove listeners but must not destroy the recogniser. Returns an id for removeListener.
  int onRecognized(Listener listener);
  int onCompleted(Listener listener);
  void removeListener(int id);

  GestureState state() const { return state_; }
  bool running() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }
  // Touches followed now, and their centre (screen pixels, origin bottom-left; zero when none).
  int touchCount() const { return static_cast<int>(touches_.size()); }
  Vec2 center() const;

  // One frame of touches (TouchInput::touches(): every touch down, with its phase). Distances
  // given in centimetres are measured at `dotsPerInch` screen pixels per inch.
  void update(const std::vector<Touch>& frame, float dotsPerInch);
  // Forgets every touch and any running gesture, with no events (when it stops listening).
  void reset();

 protected:
  GestureRecognizer(int minimum, int maximum);

  // How the followed touches moved this frame, the same touches in the same order before and
  // after. Rotation is in degrees, counter-clockwise positive; scale is the ratio of the touches'
  // spread (mean distance from their centre) after to before, 1 when it cannot be measured.
  struct Motion {
    Vec2 translation;
    float spread = 0;  // pixels
    float scale = 1;
    float rotation = 0;
  };

  // Adds this frame's motion to the running totals kept since the touches came into range.
  virtual void accumulate(const Motion& m) = 0;
  // Whether the totals have reached the start threshold.
  virtual bool startReached(float dotsPerInch) const = 0;
  // The first event's deltas: everything since the touches came into range.
  virtual void takeTotalsAsDeltas() = 0;
  // This frame's motion as the event's deltas; false when the gesture's value did not change.
  virtual bool takeMotionAsDeltas(const Motion& m) = 0;
  virtual void clearDeltas() = 0;
  virtual void clearTotals() = 0;

  static float pixels(float centimetres, float dotsPerInch) {
    return centimetres / 2.54f * dotsPerInch;
  }

 private:
  struct Followed {
    int id;
    Vec2 position;
  };
  struct Entry {
    int id;
    Listener fn;
  };
  bool inRange() const;
  void fire(const std::vector<Entry>& listeners);
  void finish(GestureState how);

  int minimum_, maximum_;
  GestureState state_ = GestureState::Possible;
  std::vector<Followed> touches_;
  std::vector<Entry> recognized_, completed_;
  int nextListener_ = 1;
};

}  // namespace engine
