#include "engine/scene/Scene.h"

#include "engine/scene/Object.h"

namespace engine {

Scene::~Scene() {
  // Children before parents, last root first, so that nothing outlives what it hangs from.
  while (!roots_.empty()) roots_.pop_back();
}

}  // namespace engine
