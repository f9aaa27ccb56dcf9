// Scene objects: a name, an active flag, a layer, a transform, components, and children in
// order. A scene owns its root objects; an object owns its children and components. Structural
// changes made while a frame runs (destroy, scene change) take effect at the frame's end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Transform.h"

namespace engine {

class World;
class Scene;

class Object final : public Entity {
 public:
  explicit Object(std::string name = "Object");
  ~Object() override;
  Object(const Object&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const { return children_[i].get(); }
  int siblingIndex() const;
  void setSiblingIndex(int index);  // clamped; -1 or past the end = last
  void setAsLastSibling() { setSiblingIndex(-1); }
  void setAsFirstSibling() { setSiblingIndex(0); }
  // Moves this object under `parent` (null = scene root). With worldPositionStays the world
  // position, rotation and scale are kept; otherwise the local ones are.
  void setParent(Object* parent, bool worldPositionStays = true);
  bool isChildOf(const Object& ancestor) const;
  // Builds a detached tree (documents, tools): both objects must be outside any world.
  void addDetachedChild(std::unique_ptr<Object> child);
  Object* root();

  // A descendant by "name" or "a/b/c" path, inactive ones included; null when absent.
  Object* findChild(std::string_view path) const;

  World* world() const { return world_; }
  Scene* scene() const { return scene_; }

  template <typename T, typename... Args>
  T* addComponent(Args&&... args) {
    return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* addComponent(std::unique_ptr<Component> component);
  std::size_t componentCount() const { return components_.size(); }
  Component* component(std::size_t i) const { return components_[i].get(); }

  // Finds derived types too: a search for a base type finds every kind.
  template <typename T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }
  template <typename T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    getComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Calls `f(Object&)` for this object and every descendant, parents first.
  template <typename F>
  void forEach(F&& f) {
    f(*this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->forEach(f);
  }

  bool isDestroyQueued() const { return destroyQueued_; }

 private:
  friend class World;
  friend class Scene;
  friend class Transform;
  void updateActiveInHierarchy();
  std::unique_ptr<Object> detachFromParent();

  std::string name_;
  bool active_ = true;
  bool activeInHierarchy_ = false;  // true only while in a world's scene
  bool destroyQueued_ = false;
  int layer_ = 0;
  Transform transform_{*this};
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  World* world_ = nullptr;
  Scene* scene_ = nullptr;
};

template <typename T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

}  // namespace engine
