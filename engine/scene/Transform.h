// Position, rotation and scale of a scene object relative to its parent; for UI objects also the
// rect part (anchors, pivot, size delta, anchored position) from which the local position and the
// size follow, laid out against the parent's rect. Anchors (0,0)-(1,1) with zero size delta and
// zero anchored position ("corner offsets 0") fill the parent.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Object;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
  friend constexpr bool operator==(Rect, Rect) = default;
};

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}

  Vec3 localPosition() const;     // for rect objects: derived from the layout
  void setLocalPosition(Vec3 p);  // for rect objects: moves the anchored position
  Quat localRotation() const { return rotation_; }
  void setLocalRotation(Quat q) { rotation_ = q; }
  Vec3 localEulerAngles() const { return rotation_.toEuler(); }
  void setLocalEulerAngles(Vec3 degrees) { rotation_ = Quat::fromEuler(degrees); }
  Vec3 localScale() const { return scale_; }
  void setLocalScale(Vec3 s) { scale_ = s; }

  Mat4 localMatrix() const;
  Mat4 worldMatrix() const;  // computed through the parent chain
  Vec3 position() const;     // world
  void setPosition(Vec3 world);
  Quat rotation() const;  // world
  void setRotation(Quat world);
  Vec3 lossyScale() const;

  // Rect part. An object is a rect object once any of these is set (or isRect is set).
  bool isRect() const { return isRect_; }
  void setRect(bool on) { isRect_ = on; }
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  Vec2 anchoredPosition() const { return anchored_; }
  void setAnchorMin(Vec2 v) {
    anchorMin_ = v;
    isRect_ = true;
  }
  void setAnchorMax(Vec2 v) {
    anchorMax_ = v;
    isRect_ = true;
  }
  void setPivot(Vec2 v) {
    pivot_ = v;
    isRect_ = true;
  }
  void setSizeDelta(Vec2 v) {
    sizeDelta_ = v;
    isRect_ = true;
  }
  void setAnchoredPosition(Vec2 v) {
    anchored_ = v;
    isRect_ = true;
  }
  // Offsets of the lower-left and upper-right corners from their anchors.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Size in the parent's units after anchoring; the rect in local space around the pivot.
  Vec2 rectSize() const;
  Rect rect() const;
  // Sets the size along the anchors: sizeDelta so that rectSize() becomes `size`.
  void setRectSize(Vec2 size);

  Object& object() const { return *owner_; }
  // Takes every value of `other` (not its owner).
  void copyFrom(const Transform& other);

 private:
  friend class Object;
  friend class World;
  const Transform* parentTransform() const;
  Object* owner_;
  Vec3 position_{};
  Quat rotation_{};
  Vec3 scale_ = Vec3::one();
  bool isRect_ = false;
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100}, anchored_{};
};

}  // namespace engine
