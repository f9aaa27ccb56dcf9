#include "engine/gestures/GestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Guard.h"

namespace engine {

namespace {

// Below this a touch sits on the centre: it has no direction, and a spread this small gives
// no usable ratio.
constexpr double kTinyPixels = 1e-3;

struct Seen {
  int id;
  Vec2 position;
  bool began = false, ended = false, canceled = false;
};

// A frame may report one touch more than once (down and moved, moved twice): one entry per
// touch, in the order first reported, at its last position.
std::vector<Seen> collapse(const std::vector<Touch>& frame) {
  std::vector<Seen> out;
  for (const Touch& t : frame) {
    auto it = std::find_if(out.begin(), out.end(), [&](const Seen& s) { return s.id == t.id; });
    if (it == out.end()) it = out.insert(out.end(), Seen{t.id, t.position});
    it->position = t.position;
    it->began |= t.phase == TouchPhase::Began;
    it->ended |= t.phase == TouchPhase::Ended;
    it->canceled |= t.phase == TouchPhase::Canceled;
  }
  return out;
}

struct Centre {
  double x = 0, y = 0;
};

Centre centreOf(const std::vector<Vec2>& p) {
  Centre c;
  for (Vec2 v : p) {
    c.x += v.x;
    c.y += v.y;
  }
  c.x /= static_cast<double>(p.size());
  c.y /= static_cast<double>(p.size());
  return c;
}

double wrapDegrees(double d) {
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

}  // namespace

GestureRecognizer::GestureRecognizer(int minimum, int maximum) { setTouchRange(minimum, maximum); }

void GestureRecognizer::setTouchRange(int minimum, int maximum) {
  minimum_ = std::max(1, minimum);
  maximum_ = std::max(minimum_, maximum);
}

int GestureRecognizer::onRecognized(Listener listener) {
  recognized_.push_back({nextListener_, std::move(listener)});
  return nextListener_++;
}

int GestureRecognizer::onCompleted(Listener listener) {
  completed_.push_back({nextListener_, std::move(listener)});
  return nextListener_++;
}

void GestureRecognizer::removeListener(int id) {
  std::erase_if(recognized_, [id](const Entry& e) { return e.id == id; });
  std::erase_if(completed_, [id](const Entry& e) { return e.id == id; });
}

Vec2 GestureRecognizer::center() const {
  if (touches_.empty()) return {};
  std::vector<Vec2> p;
  for (const auto& t : touches_) p.push_back(t.position);
  Centre c = centreOf(p);
  return {static_cast<float>(c.x), static_cast<float>(c.y)};
}

bool GestureRecognizer::inRange() const {
  int n = touchCount();
  return n >= minimum_ && n <= maximum_;
}

void GestureRecognizer::fire(const std::vector<Entry>& listeners) {
  auto copy = listeners;  // listeners may add or remove listeners
  for (const auto& l : copy) guarded("Gesture listener failed: ", [&] { l.fn(*this); });
}

void GestureRecognizer::finish(GestureState how) {
  state_ = how;
  clearDeltas();
  fire(completed_);
  clearTotals();
}

void GestureRecognizer::reset() {
  touches_.clear();
  state_ = GestureState::Possible;
  clearDeltas();
  clearTotals();
}

void GestureRecognizer::update(const std::vector<Touch>& frame, float dotsPerInch) {
  if (state_ == GestureState::Ended || state_ == GestureState::Canceled)
    state_ = GestureState::Possible;
  if (state_ == GestureState::Began) state_ = GestureState::Changed;
  clearDeltas();
  const std::vector<Seen> seen = collapse(frame);
  auto seenOf = [&](int id) -> const Seen* {
    for (const Seen& s : seen)
      if (s.id == id) return &s;
    return nullptr;
  };

  // 1. How the followed touches moved, measured over the same touches before and after, so a
  // touch joining or leaving never reads as movement. A canceled touch's last report is not
  // trusted; a followed touch reported down again lost its end and counts as canceled.
  std::vector<Vec2> before, after;
  bool anyCanceled = false;
  for (auto& t : touches_) {
    before.push_back(t.position);
    if (const Seen* s = seenOf(t.id)) {
      if (s->canceled || s->began)
        anyCanceled = true;
      else
        t.position = s->position;
    }
    after.push_back(t.position);
  }
  if (!touches_.empty() && inRange()) {
    Motion m;
    Centre cb = centreOf(before), ca = centreOf(after);
    m.translation = {static_cast<float>(ca.x - cb.x), static_cast<float>(ca.y - cb.y)};
    double spreadBefore = 0, spreadAfter = 0, turn = 0;
    int turned = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      double bx = before[i].x - cb.x, by = before[i].y - cb.y;
      double ax = after[i].x - ca.x, ay = after[i].y - ca.y;
      double rb = std::hypot(bx, by), ra = std::hypot(ax, ay);
      spreadBefore += rb;
      spreadAfter += ra;
      if (rb > kTinyPixels && ra > kTinyPixels) {
        turn += wrapDegrees((std::atan2(ay, ax) - std::atan2(by, bx)) * 180.0 / std::numbers::pi);
        ++turned;
      }
    }
    const double n = static_cast<double>(before.size());
    spreadBefore /= n;
    spreadAfter /= n;
    m.spread = static_cast<float>(spreadAfter - spreadBefore);
    if (before.size() >= 2 && spreadBefore > kTinyPixels && spreadAfter > kTinyPixels)
      m.scale = static_cast<float>(spreadAfter / spreadBefore);
    if (before.size() >= 2 && turned > 0) m.rotation = static_cast<float>(turn / turned);

    accumulate(m);
    if (running()) {
      if (takeMotionAsDeltas(m)) {
        state_ = GestureState::Changed;
        fire(recognized_);
      }
    } else if (startReached(dotsPerInch)) {
      takeTotalsAsDeltas();
      state_ = GestureState::Began;
      fire(recognized_);
    }
  }

  // 2. Touches that left. A cancel ends a running gesture as canceled and the touches still
  // down start over; lifting ends it once fewer than the minimum remain.
  const std::size_t countBefore = touches_.size();
  std::erase_if(touches_, [&](const Followed& t) {
    const Seen* s = seenOf(t.id);
    return s && (s->ended || s->canceled || s->began);
  });
  if (anyCanceled) {
    if (running()) finish(GestureState::Canceled);
    clearTotals();
  } else if (touches_.size() != countBefore && running() && !inRange()) {
    finish(GestureState::Ended);
  }

  // 3. Touches that went down, while there is room.
  for (const Seen& s : seen)
    if (s.began && !s.ended && !s.canceled && touchCount() < maximum_)
      touches_.push_back({s.id, s.position});
  if (!running() && !inRange()) clearTotals();
}

}  // namespace engine
