/*
 * Derives a transform's local, world and rect values on demand from stored fields and the
 * parent's, caching nothing. World queries recurse up the owner's parent chain, and the world
 * setters convert back into the parent's frame before storing. For rect objects x and y of the
 * local position follow from the anchors, pivot and anchored position, so matrices are built from
 * localPosition() rather than position_.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/Object.h"

namespace engine {

const Transform* Transform::parentTransform() const {
  Object* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

Vec3 Transform::localPosition() const {
  if (!isRect_) return position_;
  const Transform* p = parentTransform();
  Vec2 ref = anchored_;
  if (p && p->isRect_) {
    Vec2 ps = p->rectSize();
    // With a parent 200 wide, both pivots 0.5 and anchors 0 to 1, xmin is -100 and the lerp gives
    // 0.5, so the reference is -100 + 100 = 0 and an anchored x of 10 stays 10.
    float xmin = -p->pivot_.x * ps.x, ymin = -p->pivot_.y * ps.y;
    ref.x += xmin + ps.x * lerp(anchorMin_.x, anchorMax_.x, pivot_.x);
    ref.y += ymin + ps.y * lerp(anchorMin_.y, anchorMax_.y, pivot_.y);
  }
  return {ref.x, ref.y, position_.z};
}

void Transform::setLocalPosition(Vec3 p) {
  if (!isRect_) {
    position_ = p;
    return;
  }
  // The derived position moves one for one with anchored_, so adding the difference lands on p.
  Vec3 now = localPosition();
  anchored_.x += p.x - now.x;
  anchored_.y += p.y - now.y;
  position_.z = p.z;
}

Mat4 Transform::localMatrix() const { return Mat4::trs(localPosition(), rotation_, scale_); }

Mat4 Transform::worldMatrix() const {
  const Transform* p = parentTransform();
  return p ? p->worldMatrix() * localMatrix() : localMatrix();
}

Vec3 Transform::position() const { return worldMatrix().transformPoint({}); }

void Transform::setPosition(Vec3 world) {
  const Transform* p = parentTransform();
  setLocalPosition(p ? p->worldMatrix().inverse().transformPoint(world) : world);
}

Quat Transform::rotation() const {
  const Transform* p = parentTransform();
  return p ? p->rotation() * rotation_ : rotation_;
}

void Transform::setRotation(Quat world) {
  const Transform* p = parentTransform();
  rotation_ = p ? p->rotation().inverse() * world : world;
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parentTransform();
  return p ? p->lossyScale() * scale_ : scale_;
}

Vec2 Transform::offsetMin() const { return anchored_ - sizeDelta_ * pivot_; }
Vec2 Transform::offsetMax() const { return anchored_ + sizeDelta_ * (Vec2{1, 1} - pivot_); }

void Transform::setOffsetMin(Vec2 v) {
  // Read before the fields it derives from change, so this corner stays put. With pivot 0.5,
  // offsets -50 to 50 and v = -30, the size becomes 80 and anchored_ 10, which keeps the maximum
  // at 50.
  Vec2 max = offsetMax();
  sizeDelta_ = max - v;
  anchored_ = v + sizeDelta_ * pivot_;
  isRect_ = true;
}

void Transform::setOffsetMax(Vec2 v) {
  Vec2 min = offsetMin();
  sizeDelta_ = v - min;
  anchored_ = min + sizeDelta_ * pivot_;
  isRect_ = true;
}

Vec2 Transform::rectSize() const {
  const Transform* p = parentTransform();
  if (p && p->isRect_) {
    Vec2 ps = p->rectSize();
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  }
  return sizeDelta_;
}

Rect Transform::rect() const {
  Vec2 s = rectSize();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void Transform::setRectSize(Vec2 size) {
  Vec2 now = rectSize();
  sizeDelta_ = sizeDelta_ + (size - now);
  isRect_ = true;
}

void Transform::copyFrom(const Transform& s) {
  position_ = s.position_;
  rotation_ = s.rotation_;
  scale_ = s.scale_;
  isRect_ = s.isRect_;
  anchorMin_ = s.anchorMin_;
  anchorMax_ = s.anchorMax_;
  pivot_ = s.pivot_;
  sizeDelta_ = s.sizeDelta_;
  anchored_ = s.anchored_;
}

}  // namespace engine
