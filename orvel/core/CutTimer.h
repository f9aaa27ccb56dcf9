// Time run through a cut of known length, frame by frame. A float sum of frame times drifts
// (900 steps of 1/30 s add up to 30.000x s), so a plain "elapsed >= length" ends a 30 s cut a
// frame late; this counts in double and ends on the frame whose end lies nearest the cut's end,
// so a cut of n frames plays exactly n frames at any frame rate.
#pragma once

namespace orvel {

class CutTimer {
 public:
  void start(double length) {
    length_ = length;
    elapsed_ = 0;
    lastStep_ = 0;
  }
  // One frame played for `dt` seconds (0 while paused).
  void advance(double dt) {
    elapsed_ += dt;
    lastStep_ = dt;
  }
  double elapsed() const { return elapsed_; }
  double length() const { return length_; }
  double remaining() const { return length_ - elapsed_; }
  // True from the frame nearest the end on: half a frame short of the length counts as there.
  bool done() const { return elapsed_ + lastStep_ * 0.5 >= length_; }

 private:
  double length_ = 0;
  double elapsed_ = 0;
  double lastStep_ = 0;
};

}  // namespace orvel
