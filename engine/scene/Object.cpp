/*
 * Keeps the scene tree, in which an object owns its children and components, and a scene's root
 * list owns its parentless objects. Moving an object takes its unique_ptr out of one list and puts
 * it into another, with the parent and scene pointers updated to match. active_ is the object's
 * own switch, while activeInHierarchy_ also depends on the parent; when the combined result
 * changes, the world is told to activate or deactivate the object.
 */
#include "engine/scene/Object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

Object::Object(std::string name) : name_(std::move(name)) {}

Object::~Object() {
  // Children first (last to first), then components, so references between them never dangle
  // while destructors run.
  while (!children_.empty()) children_.pop_back();
  while (!components_.empty()) components_.pop_back();
}

Component* Object::addComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner must be set before the world sees the component, because world() and transform() go
  // through it.
  c->object_ = this;
  components_.push_back(std::move(component));
  if (world_) {
    world_->registerComponent(*c);
    if (activeInHierarchy_) world_->bringUp(*c);
  }
  return c;
}

void Object::setActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  updateActiveInHierarchy();
}

void Object::updateActiveInHierarchy() {
  // Outside a world only active_ changes; there is nobody to run the activation.
  if (!world_) return;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // Switching on a child of an inactive parent gives false here, so nothing is activated.
  bool should = active_ && parentActive;
  if (should == activeInHierarchy_) return;
  if (should)
    world_->activate(*this);
  else
    world_->deactivate(*this);
}

int Object::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Object::setSiblingIndex(int index) {
  auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
  if (it == list->end()) return;
  auto self = std::move(*it);
  list->erase(it);
  // The index counts positions after removal: in A, B, C, moving A to 1 leaves B, C and then gives
  // B, A, C. A negative or too large index means the end.
  std::size_t at = (index < 0 || static_cast<std::size_t>(index) > list->size())
                       ? list->size()
                       : static_cast<std::size_t>(index);
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), std::move(self));
}

// Hands ownership to the caller, who destroys the object by dropping the result. Null means no
// list held it. parent_ is cleared either way, but scene_ and world_ stay as they were.
std::unique_ptr<Object> Object::detachFromParent() {
  auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  std::unique_ptr<Object> self;
  if (list) {
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    if (it != list->end()) {
      self = std::move(*it);
      list->erase(it);
    }
  }
  parent_ = nullptr;
  return self;
}

void Object::addDetachedChild(std::unique_ptr<Object> child) {
  if (world_ || child->world_ || child->parent_)
    throw std::logic_error(
        "addDetachedChild: both objects must be detached and the child parentless");
  // With no world on either side, linking needs no registration or activation.
  child->parent_ = this;
  children_.push_back(std::move(child));
}

bool Object::isChildOf(const Object& ancestor) const {
  for (Object* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Such a link would close a loop in the parent chain, and the walks in isChildOf and root would
  // never end.
  if (newParent && (newParent == this || newParent->isChildOf(*this))) {
    log::error(
        cat("Cannot parent '", name_, "' under its own descendant '", newParent->name_, "'"));
    return;
  }
  // The world pose is captured while the old parent is still linked, since detaching clears
  // parent_.
  Mat4 worldBefore = transform_.worldMatrix();
  Quat worldRotation = transform_.rotation();
  Vec3 worldScale = transform_.lossyScale();
  World* targetWorld = newParent ? newParent->world_ : world_;
  if (world_ && !targetWorld) {
    log::error(cat("Cannot move '", name_, "' out of the world under a detached object"));
    return;
  }
  std::unique_ptr<Object> self = detachFromParent();
  if (!self) {
    log::error(cat("Cannot reparent '", name_, "': it is not owned by a scene or parent"));
    return;
  }
  if (!world_ && targetWorld) {
    // A detached tree joins the world: lifecycle calls run as for any adopted tree.
    Object* raw = self.get();
    targetWorld->adopt(std::move(self), newParent);
    if (worldPositionStays) {
      raw->transform_.setPosition(worldBefore.transformPoint({}));
      raw->transform_.setRotation(worldRotation);
    }
    return;
  }
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    // The whole subtree changes scene, not just this object, so descendants do not keep the old
    // scene pointer.
    if (newParent->scene_ != scene_) forEach([&](Object& o) { o.scene_ = newParent->scene_; });
  } else if (scene_) {
    scene_->roots_.push_back(std::move(self));
  } else {
    // Detached and staying detached with no parent: the caller owns nothing; keep it alive by
    // refusing, since a parentless detached object must be owned by whoever built it.
    log::error(cat("Cannot unparent detached object '", name_, "'"));
    return;
  }
  if (worldPositionStays) {
    transform_.setPosition(worldBefore.transformPoint({}));
    transform_.setRotation(worldRotation);
    Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3::one();
    // A world scale of 6 under a parent scale of 2 becomes a local 3. A zero parent axis keeps the
    // world value, avoiding a division by zero.
    transform_.setLocalScale({ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                              ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                              ps.z != 0 ? worldScale.z / ps.z : worldScale.z});
  }
  // Runs last, so the world sees the new parent and final transform if the move changes the active
  // state.
  updateActiveInHierarchy();
}

// Follows names separated by slashes, one level per part: "a/b" finds child a, then its child b.
// Among siblings with equal names the first wins, with no return to try the others if a later part
// fails. An empty path gives null.
Object* Object::findChild(std::string_view path) const {
  const Object* at = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto& c : at->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return at == this ? nullptr : const_cast<Object*>(at);
}

}  // namespace engine
