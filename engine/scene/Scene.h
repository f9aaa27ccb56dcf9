// A loaded scene: a name and its root objects in order. The world keeps the active scene and a
// persistent one holding the objects marked to survive scene loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;
class World;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;

  const std::string& name() const { return name_; }
  std::size_t rootCount() const { return roots_.size(); }
  Object* root(std::size_t i) const { return roots_[i].get(); }
  World* world() const { return world_; }

 private:
  friend class World;
  friend class Object;
  std::string name_;
  World* world_ = nullptr;
  std::vector<std::unique_ptr<Object>> roots_;
};

}  // namespace engine
