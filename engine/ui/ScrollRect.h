// A scroll view: dragging moves its content inside the viewport, horizontally, vertically or
// both. Clamped movement keeps the content covering the viewport; elastic movement lets it be
// pulled past the edge with growing resistance and springs back on release; with inertia the
// content keeps moving after a drag and slows down. Times are unscaled seconds, so a paused
// composition still scrolls. Every move runs onValueChanged with the normalized position.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

template <>
struct EnumNames<ScrollMovement> {
  static constexpr std::pair<ScrollMovement, std::string_view> values[] = {
      {ScrollMovement::Unrestricted, "Unrestricted"},
      {ScrollMovement::Elastic, "Elastic"},
      {ScrollMovement::Clamped, "Clamped"}};
};

class ScrollRect : public Component, public DragHandler {
 public:
  Ref<Object> content;
  Ref<Object> viewport;  // null: this object's rect
  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;  // seconds the spring back takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  UiEvent<Vec2> onValueChanged;

  // 0..1 per axis: 0 shows the content's left / bottom edge, 1 its right / top edge. When the
  // content is no larger than the viewport, 0 or 1 by which side it overhangs.
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setHorizontalNormalizedPosition(float x);
  void setVerticalNormalizedPosition(float y);
  Vec2 velocity() const { return velocity_; }  // content units per second
  void stopMovement() { velocity_ = {}; }
  bool isDragging() const { return dragging_; }

  void onInitializePotentialDrag(PointerEvent&) override { velocity_ = {}; }
  void onBeginDrag(PointerEvent& e) override;
  void onDrag(PointerEvent& e) override;
  void onEndDrag(PointerEvent& e) override;
  void lateUpdate() override;
  void onDisable() override;

  static void reflect(TypeBuilder<ScrollRect>& b);

 private:
  struct Bounds {
    Vec2 min, max;
  };
  Object& view() const;
  Bounds viewBounds() const;
  Bounds contentBounds() const;  // in the viewport's space, at least as large as the viewport
  // How far the content must move (viewport space) to cover the viewport after moving by delta.
  Vec2 offsetFor(Vec2 delta) const;
  // Moves the content by a viewport-space vector; runs onValueChanged when it moved.
  void moveContent(Vec2 delta);
  bool dragging_ = false;
  Vec2 pointerStart_;  // viewport space
  Vec2 contentStart_;  // viewport space: where the content's origin was at the drag start
  Vec2 velocity_;
  Vec2 lastContent_;
  bool hasLast_ = false;
};

}  // namespace engine
