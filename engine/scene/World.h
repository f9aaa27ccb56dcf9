// The runtime: scenes, the clock, the routine scheduler and the frame loop. One frame, in order:
//   1 clock, 2 input, 3 host messages, 4 background loads, 5 start calls, 6 update calls in
//   creation order, 7 routines waiting on frames, time or conditions, 8 animation, 9 lateUpdate,
//   10 audio, 11 render, 12 end-of-frame routines and readbacks, 13 deferred destroys and
//   scene switches.
// Engine services plug into stages 2, 3, 4, 8, 10, 11 and 12 through stage hooks. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Ref.h"
#include "engine/scene/RoutineScheduler.h"

namespace engine {

class Object;
class Component;
class Scene;

enum class Stage { Input, HostMessages, Loads, Animation, Audio, Render, EndOfFrame, Count };

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;

  // The world most recently created and not yet destroyed; product singletons and services reach
  // the runtime through it.
  static World* current();

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  RoutineScheduler& routines() { return routines_; }

  // Runs one frame.
  void step();
  std::uint64_t frameCount() const { return clock_.frameCount(); }
  bool inFrame() const { return inFrame_; }

  // Hooks run in registration order within their stage. Returns an id for removeStageHook.
  int addStageHook(Stage stage, std::function<void()> hook);
  void removeStageHook(int id);
  // For services with no object of their own (animators, lights): adds the hook the first time a
  // key is seen and does nothing after; the hook lives as long as the world. True when added.
  bool ensureStageHook(const void* key, Stage stage, std::function<void()> hook);
  bool hasStageHook(const void* key) const;

  // ---- Objects ----
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // A new active object at the root of the active scene, or under `parent`.
  Object* createObject(std::string name, Object* parent = nullptr);
  // Takes a tree built outside the world (by a document load or by hand) into the active scene,
  // or under `parent`, and runs the lifecycle calls of its active parts.
  Object* adopt(std::unique_ptr<Object> tree, Object* parent = nullptr);
  // A deep copy of `original` (its hierarchy, components and fields; references inside the copy
  // point into the copy, references outside are kept). Names are kept unchanged, since the
  // product finds template parts by name.
  Object* instantiate(const Object& original, Object* parent = nullptr,
                      bool worldPositionStays = false);
  Object* instantiate(const Object& original, Vec3 position, Quat rotation,
                      Object* parent = nullptr);
  // A detached deep copy (no world, no lifecycle calls): how templates are copied.
  static std::unique_ptr<Object> cloneTree(const Object& original);

  // Deferred to the end of the frame (at once when called outside a frame).
  void destroy(Object* object);
  void destroy(Component* component);
  void destroyImmediate(Object* object);
  void dontDestroyOnLoad(Object* object);

  // Active objects only, active scene then persistent scene; "a/b" finds b under root a.
  Object* find(std::string_view nameOrPath) const;
  template <typename T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  // The same into `out` (cleared first): allocates nothing once `out` has grown to its size, for
  // services that look every frame.
  template <typename T>
  void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;

  // Replaces the active scene: everything in it is destroyed (persistent objects stay), then the
  // new scene's objects are adopted. Inside a frame this happens at the frame's end.
  void switchScene(std::unique_ptr<Scene> scene);
  void switchScene(std::string name, std::vector<std::unique_ptr<Object>> roots);

  void setApplicationPaused(bool paused);
  void setApplicationFocus(bool focused);

  // Main-thread work queued by any thread; run at the start of stage 4.
  void post(std::function<void()> task);

 private:
  friend class Object;
  friend class Component;
  void enterWorld(Object& root, Scene& scene, Object* parent);
  void activate(Object& o);
  void bringUp(Component& c);  // awake, then enable when enabled
  void deactivate(Object& o);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void registerComponent(Component& c);
  void teardown(Object& o);
  void teardown(Component& c);
  void runStage(Stage s);
  void runDeferred();
  void applySceneSwitch(std::unique_ptr<Scene> scene);
  void collectRoots(std::vector<Object*>& out, bool includeInactive) const;

  // Lifecycle calls may destroy objects; while any runs, destroys are queued (outside a frame
  // they run when the outermost call returns), so no object is freed under a running loop.
  struct DispatchScope {
    explicit DispatchScope(World& w) : world(w) { ++world.dispatchDepth_; }
    ~DispatchScope();
    World& world;
  };
  int dispatchDepth_ = 0;
  bool inDeferred_ = false;

  Clock clock_;
  RoutineScheduler routines_;
  std::unique_ptr<Scene> active_, persistent_;
  bool inFrame_ = false;

  std::vector<Component*> updateList_;  // creation order; null where removed
  std::size_t updateHoles_ = 0;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Object>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<std::unique_ptr<Scene>> pendingScenes_;

  struct Hook {
    int id;
    Stage stage;
    // Shared so that a running hook stays alive when it removes itself, without copying the
    // function (and allocating) every frame.
    std::shared_ptr<const std::function<void()>> fn;
    const void* key = nullptr;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;

  struct PostQueue;
  std::unique_ptr<PostQueue> posted_;
};

}  // namespace engine

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

template <typename T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  std::vector<Object*> roots;
  collectRoots(roots, includeInactive);
  for (Object* r : roots) r->getComponentsInChildren<T>(out, includeInactive);
  return out;
}

template <typename T>
void World::findObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  thread_local std::vector<Object*> roots;
  roots.clear();
  collectRoots(roots, includeInactive);
  for (Object* r : roots) r->getComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T* World::findObjectOfType(bool includeInactive) const {
  std::vector<Object*> roots;
  collectRoots(roots, includeInactive);
  for (Object* r : roots)
    if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

}  // namespace engine
