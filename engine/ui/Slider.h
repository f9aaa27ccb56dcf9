// A slider: a value between minValue and maxValue (whole numbers when asked) set by pressing or
// dragging along its area, or by code. Every change of the value, by the pointer or by code,
// runs onValueChanged with the new value; the product relies on setting the value firing it.
// The fill rect and the handle rect follow the value through their anchors.
#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
  static constexpr std::pair<SliderDirection, std::string_view> values[] = {
      {SliderDirection::LeftToRight, "LeftToRight"},
      {SliderDirection::RightToLeft, "RightToLeft"},
      {SliderDirection::BottomToTop, "BottomToTop"},
      {SliderDirection::TopToBottom, "TopToBottom"}};
};

class Slider : public Selectable, public DragHandler {
 public:
  // Fields as documents set them; code changes them through the setters, which keep the value
  // in range.
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;
  SliderDirection direction = SliderDirection::LeftToRight;
  // Stretched from the start of the area to the value (anchors set by the slider).
  Ref<Object> fillRect;
  // Placed at the value; its parent is the area the pointer slides along (else the fill's
  // parent, else the slider itself).
  Ref<Object> handleRect;
  UiEvent<float> onValueChanged;

  // Clamped (and rounded for whole numbers); runs onValueChanged when the value changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  // 0..1 along the range; 0 when the range is empty.
  float normalizedValue() const;
  void setNormalizedValue(float t);
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);

  void awake() override;
  // A value written straight into the field (an animation curve) is applied as setValue would.
  void lateUpdate() override;
  void onPointerDown(PointerEvent& e) override;
  void onInitializePotentialDrag(PointerEvent& e) override { e.useDragThreshold = false; }
  void onBeginDrag(PointerEvent&) override {}
  void onDrag(PointerEvent& e) override;
  void onEndDrag(PointerEvent&) override {}

  static void reflect(TypeBuilder<Slider>& b);

 private:
  void set(float v, bool notify);
  float clampValue(float v) const;
  void updateVisuals();
  Object& slideArea() const;
  void followPointer(const PointerEvent& e);
  int axis() const;
  bool reversed() const;
  float grabOffset_ = 0;  // pointer to handle centre along the axis at the press, area units
  float shown_ = 0;       // the value the visuals and the last event show
};

}  // namespace engine
