/*
 * Turns setter calls, direct field writes and pointer positions into one in-range number and shows
 * it through the anchors of the fill and handle. Each route ends in set(), which clamps, stores,
 * moves the anchors and only then notifies. Pointer input first becomes a 0..1 fraction of the
 * slide area. shown_ remembers the last applied value, which is how lateUpdate notices a write to
 * the public field.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerGeometry.h"

namespace engine {

void Slider::reflect(TypeBuilder<Slider>& b) {
  b.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("value", &Slider::value)
      .field("direction", &Slider::direction)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("onValueChanged", &Slider::onValueChanged)
      .method("setValue", &Slider::setValue)
      .method("setValueWithoutNotify", &Slider::setValueWithoutNotify)
      .method("setNormalizedValue", &Slider::setNormalizedValue);
}

int Slider::axis() const {
  return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0
                                                                                                : 1;
}

bool Slider::reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

float Slider::clampValue(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // std::clamp would let NaN through, and NaN is unequal even to itself, so every later set()
  // would count as a change.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::set(float v, bool notify) {
  v = clampValue(v);
  // Compared with shown_, since value already holds the new number when lateUpdate calls.
  bool changed = v != shown_;
  // Stored before the event runs, so a handler that sets the slider again starts from the new
  // state.
  value = shown_ = v;
  updateVisuals();
  if (changed && notify) onValueChanged.invoke(v);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
  if (minValue == maxValue) return 0;
  // Holds for a descending range too: from 10 to 0, value 2.5 gives -7.5 / -10 = 0.75.
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(lerp(minValue, maxValue, t)); }

// Goes through set() because the anchors may have to move even when the value stays the same.
void Slider::setMinValue(float v) {
  minValue = v;
  set(value, true);
}

void Slider::setMaxValue(float v) {
  maxValue = v;
  set(value, true);
}

void Slider::setWholeNumbers(bool on) {
  wholeNumbers = on;
  set(value, true);
}

void Slider::awake() {
  shown_ = clampValue(value);
  set(value, false);
}

void Slider::lateUpdate() {
  if (value != shown_) set(value, true);
}

void Slider::updateVisuals() {
  const int a = axis();
  const float t = reversed() ? 1 - normalizedValue() : normalizedValue();
  if (Object* fill = fillRect.get()) {
    Vec2 lo{0, 0}, hi{1, 1};
    // The edge that follows the value: RightToLeft at 0.25 has t = 0.75, so the fill spans 0.75 to
    // 1.
    float& end = reversed() ? (a == 0 ? lo.x : lo.y) : (a == 0 ? hi.x : hi.y);
    end = t;
    fill->transform().setAnchorMin(lo);
    fill->transform().setAnchorMax(hi);
  }
  if (Object* handle = handleRect.get()) {
    Vec2 lo{0, 0}, hi{1, 1};
    (a == 0 ? lo.x : lo.y) = t;
    (a == 0 ? hi.x : hi.y) = t;
    handle->transform().setAnchorMin(lo);
    handle->transform().setAnchorMax(hi);
  }
}

Object& Slider::slideArea() const {
  if (Object* h = handleRect.get(); h && h->parent()) return *h->parent();
  if (Object* f = fillRect.get(); f && f->parent()) return *f->parent();
  return object();
}

void Slider::onPointerDown(PointerEvent& e) {
  Selectable::onPointerDown(e);
  if (!isInteractable()) return;
  grabOffset_ = 0;
  // Pressed on the handle: keep the point of the handle that was grabbed under the pointer.
  if (Object* h = handleRect.get()) {
    if (auto p = PointerGeometry::screenToLocal(*h, e.position)) {
      Rect r = h->transform().rect();
      if (p->x >= r.x && p->x <= r.x + r.width && p->y >= r.y && p->y <= r.y + r.height) {
        Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        // Subtracted in the area's units, as followPointer needs: centre 40, press 43 gives 3, so
        // dragging to 63 aims for 60.
        Vec2 d = PointerGeometry::localToLocal(*h, slideArea(), *p) -
                 PointerGeometry::localToLocal(*h, slideArea(), centre);
        grabOffset_ = axis() == 0 ? d.x : d.y;
        return;
      }
    }
  }
  followPointer(e);
}

void Slider::onDrag(PointerEvent& e) {
  if (isInteractable()) followPointer(e);
}

void Slider::followPointer(const PointerEvent& e) {
  Object& area = slideArea();
  auto p = PointerGeometry::screenToLocal(area, e.position);
  if (!p) return;
  Rect r = area.transform().rect();
  const int a = axis();
  float extent = a == 0 ? r.width : r.height;
  if (extent <= 0) return;
  // Measured from the area's edge: r.x = -100, width 200, pointer at 50 and no offset give 150, so
  // t = 0.75.
  float along = (a == 0 ? p->x - r.x : p->y - r.y) - grabOffset_;
  float t = std::clamp(along / extent, 0.0f, 1.0f);
  setNormalizedValue(reversed() ? 1 - t : t);
}

}  // namespace engine
