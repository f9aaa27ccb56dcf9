/*
 * Scrolls a content object inside a viewport, with all measuring done in the viewport's local
 * space. Drag events move the content directly; when no drag is on, lateUpdate moves it by the
 * edge spring or by leftover velocity. During a drag with inertia, lateUpdate also measures the
 * content's speed, so that it can carry on after release. Both paths take their limits from
 * offsetFor and move through moveContent. Bounds are worked out anew from the current transforms
 * at each use.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/ui/PointerGeometry.h"

namespace engine {

namespace {

float& at(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Resistance past the edge: the further out, the less the content follows the pointer.
float rubberDelta(float over, float viewSize) {
  // A view without size would cause a division by zero below. The result keeps the sign of `over`
  // and stays under viewSize: 100 over in a view of 100 gives about 35.5.
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`, never overshooting it.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x). It stays between 0 and 1 for any positive step, so a long frame cannot
  // make the spring blow up.
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True when the step passed the target from either side: from 0 towards 10, an `out` of 11 makes
  // both comparisons true. The value then lands on the target and the velocity becomes 0.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace

void ScrollRect::reflect(TypeBuilder<ScrollRect>& b) {
  b.field("content", &ScrollRect::content)
      .field("viewport", &ScrollRect::viewport)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical)
      .field("movementType", &ScrollRect::movementType)
      .field("elasticity", &ScrollRect::elasticity)
      .field("inertia", &ScrollRect::inertia)
      .field("decelerationRate", &ScrollRect::decelerationRate)
      .field("onValueChanged", &ScrollRect::onValueChanged)
      .method("setHorizontalNormalizedPosition", &ScrollRect::setHorizontalNormalizedPosition)
      .method("setVerticalNormalizedPosition", &ScrollRect::setVerticalNormalizedPosition)
      .method("stopMovement", &ScrollRect::stopMovement);
}

Object& ScrollRect::view() const {
  Object* v = viewport.get();
  return v ? *v : object();
}

ScrollRect::Bounds ScrollRect::viewBounds() const {
  Rect r = view().transform().rect();
  return {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
}

ScrollRect::Bounds ScrollRect::contentBounds() const {
  Object* c = content.get();
  // Missing content counts as exactly filling the view, so no offset arises.
  if (!c) return viewBounds();
  Rect r = c->transform().rect();
  Vec2 corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
  // Starts inside out so that the first corner sets both ends. All four corners are needed because
  // the content may be rotated relative to the view.
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  for (Vec2 p : corners) {
    Vec2 q = PointerGeometry::localToLocal(*c, view(), p);
    b.min = {std::min(b.min.x, q.x), std::min(b.min.y, q.y)};
    b.max = {std::max(b.max.x, q.x), std::max(b.max.y, q.y)};
  }
  // Content smaller than the viewport counts as viewport-sized around its pivot.
  Bounds v = viewBounds();
  Vec2 pivot = c->transform().pivot();
  for (int a = 0; a < 2; ++a) {
    float size = at(b.max, a) - at(b.min, a), viewSize = at(v.max, a) - at(v.min, a);
    float excess = viewSize - size;
    if (excess <= 0) continue;
    // The pivot decides which side gets the excess: content at 0..60 with pivot 0 in a view of
    // 0..100 gets centre 30 + 20 = 50, so it counts as 0..100 and grows only to the right.
    float centre = (at(b.max, a) + at(b.min, a)) / 2 - excess * (at(pivot, a) - 0.5f);
    at(b.min, a) = centre - viewSize / 2;
    at(b.max, a) = centre + viewSize / 2;
  }
  return b;
}

Vec2 ScrollRect::offsetFor(Vec2 delta) const {
  Vec2 off{};
  if (movementType == ScrollMovement::Unrestricted) return off;
  Bounds c = contentBounds(), v = viewBounds();
  for (int a = 0; a < 2; ++a) {
    if (!(a == 0 ? horizontal : vertical)) continue;
    float lo = at(c.min, a) + at(delta, a), hi = at(c.max, a) + at(delta, a);
    // The bounds are at least as large as the view, so correcting one edge does not expose the
    // other. In a view of 0..100, content at 0..300 moved by 20 leaves a gap of 20, and the offset
    // is -20.
    if (lo > at(v.min, a))
      at(off, a) = at(v.min, a) - lo;
    else if (hi < at(v.max, a))
      at(off, a) = at(v.max, a) - hi;
  }
  return off;
}

void ScrollRect::moveContent(Vec2 delta) {
  Object* c = content.get();
  // A zero move returns early, so resting content raises no event.
  if (!c || (delta.x == 0 && delta.y == 0)) return;
  Vec2 d = delta;
  // The anchored position is in the parent's space. Subtracting the mapped origin cancels the
  // translation and leaves a pure vector.
  if (Object* parent = c->parent())
    d = PointerGeometry::localToLocal(view(), *parent, delta) -
        PointerGeometry::localToLocal(view(), *parent, {0, 0});
  c->transform().setAnchoredPosition(c->transform().anchoredPosition() + d);
  onValueChanged.invoke(normalizedPosition());
}

Vec2 ScrollRect::normalizedPosition() const {
  Bounds c = contentBounds(), v = viewBounds();
  Vec2 out;
  for (int a = 0; a < 2; ++a) {
    // The length that does not fit in the view. Content at -50..250 in a view of 0..100 hides 200,
    // of which 50 lies before the view, giving 0.25.
    float hidden = (at(c.max, a) - at(c.min, a)) - (at(v.max, a) - at(v.min, a));
    if (hidden <= 0.001f)
      at(out, a) = at(v.min, a) > at(c.min, a) ? 1.0f : 0.0f;
    else
      at(out, a) = (at(v.min, a) - at(c.min, a)) / hidden;
  }
  return out;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
  Bounds c = contentBounds(), v = viewBounds();
  Vec2 delta;
  for (int a = 0; a < 2; ++a) {
    float hidden = (at(c.max, a) - at(c.min, a)) - (at(v.max, a) - at(v.min, a));
    // Solves the normalizedPosition formula for the content's lower edge: with 200 hidden and the
    // view starting at 0, p = 0.5 wants the edge at -100, so from -50 the move is -50.
    at(delta, a) = at(v.min, a) - at(p, a) * hidden - at(c.min, a);
  }
  moveContent(delta);
}

void ScrollRect::setHorizontalNormalizedPosition(float x) {
  Vec2 now = normalizedPosition();
  setNormalizedPosition({x, now.y});
}

void ScrollRect::setVerticalNormalizedPosition(float y) {
  Vec2 now = normalizedPosition();
  setNormalizedPosition({now.x, y});
}

void ScrollRect::onBeginDrag(PointerEvent& e) {
  Object* c = content.get();
  if (!c || !isActiveAndEnabled()) return;
  // If the pointer cannot be mapped, the drag does not start. dragging_ is set last, so onDrag can
  // count on both start points.
  auto p = PointerGeometry::screenToLocal(view(), e.position);
  if (!p) return;
  pointerStart_ = *p;
  contentStart_ = PointerGeometry::localToLocal(*c, view(), {0, 0});
  velocity_ = {};
  dragging_ = true;
}

void ScrollRect::onDrag(PointerEvent& e) {
  Object* c = content.get();
  if (!dragging_ || !c || !isActiveAndEnabled()) return;
  auto p = PointerGeometry::screenToLocal(view(), e.position);
  if (!p) return;
  Vec2 now = PointerGeometry::localToLocal(*c, view(), {0, 0});
  // Measured from the drag's start rather than added up per event, so movement lost at an edge
  // does not shift the content under the pointer when it comes back.
  Vec2 target = contentStart_ + (*p - pointerStart_);
  if (!horizontal) target.x = now.x;
  if (!vertical) target.y = now.y;
  Vec2 off = offsetFor(target - now);
  // This brings the target back to the edge, where clamped movement stays. Elastic movement then
  // gives part of the pull back: 100 past the edge in a view of 200 shows as about 43.
  target = target + off;
  if (movementType == ScrollMovement::Elastic) {
    Bounds v = viewBounds();
    if (off.x != 0) target.x -= rubberDelta(off.x, v.max.x - v.min.x);
    if (off.y != 0) target.y -= rubberDelta(off.y, v.max.y - v.min.y);
  }
  moveContent(target - now);
}

void ScrollRect::onEndDrag(PointerEvent&) { dragging_ = false; }

void ScrollRect::onDisable() {
  dragging_ = false;
  velocity_ = {};
  // Keeps the first frame after enabling from measuring speed against an old position.
  hasLast_ = false;
}

void ScrollRect::lateUpdate() {
  Object* c = content.get();
  if (!c) return;
  const float dt = static_cast<float>(world()->clock().unscaledDeltaTime());
  Vec2 now = PointerGeometry::localToLocal(*c, view(), {0, 0});
  if (!dragging_ && dt > 0) {
    Vec2 off = offsetFor({0, 0});
    if (off.x != 0 || off.y != 0 || velocity_.x != 0 || velocity_.y != 0) {
      Vec2 pos = now;
      for (int a = 0; a < 2; ++a) {
        float& v = at(velocity_, a);
        // Past an edge the spring takes over from inertia on that axis and uses the same velocity,
        // so a fling runs smoothly into it.
        if (movementType == ScrollMovement::Elastic && at(off, a) != 0) {
          at(pos, a) = smoothDamp(at(pos, a), at(pos, a) + at(off, a), v, elasticity, dt);
          if (std::fabs(v) < 1) v = 0;
        } else if (inertia) {
          // Raising to dt makes the slowdown independent of frame rate: at 0.135, half a second
          // keeps about 0.37 and a full second 0.135. The clamp keeps the velocity from growing.
          v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f),
                        dt);  // a document may say anything
          // Decay alone would hardly ever reach zero, and the content would keep creeping and
          // raising events.
          if (std::fabs(v) < 1) v = 0;
          at(pos, a) += v * dt;
        } else {
          v = 0;
        }
      }
      if (movementType == ScrollMovement::Clamped) {
        // Checks the new position before applying it, and drops the velocity on an axis that ran
        // into its edge.
        Vec2 clampOff = offsetFor(pos - now);
        pos = pos + clampOff;
        if (clampOff.x != 0) velocity_.x = 0;
        if (clampOff.y != 0) velocity_.y = 0;
      }
      moveContent(pos - now);
      now = PointerGeometry::localToLocal(*c, view(), {0, 0});
    }
  }
  if (dragging_ && inertia && hasLast_ && dt > 0) {
    // Moves the velocity part of the way to the latest measurement, 16% at a dt of 0.016, so one
    // uneven frame does not decide the release speed.
    Vec2 measured = (now - lastContent_) * (1 / dt);
    velocity_ = velocity_ + (measured - velocity_) * std::min(1.0f, dt * 10);
  }
  // Recorded outside drags too, so a new drag's first measurement starts from the previous frame.
  lastContent_ = now;
  hasLast_ = true;
}

}  // namespace engine
