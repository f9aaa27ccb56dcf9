/*
 * Drives a world frame by frame and runs the lifecycle of its objects and components. step() goes
 * through the stages in a fixed order, from the clock to the deferred work. Destroys asked for
 * through destroy() and scene switches made during a frame are queued for runDeferred(), so that
 * lists being walked keep their elements. Lifecycle calls go through call(), which logs exceptions
 * and lets the frame continue. updateList_ holds components by slot, and teardown leaves null
 * holes in it until runDeferred() compacts the list.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"

namespace engine {

namespace {
World* gCurrent = nullptr;

std::string typeNameOf(const Component& c) {
  const TypeInfo* t = c.typeInfo();
  return t ? t->name : std::string("component");
}

// Runs one lifecycle call; a failure is logged with where it happened and the frame goes on.
template <typename F>
void call(const char* hook, Component& c, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error(
        cat(hook, " failed in ", typeNameOf(c), " on '", c.object().name(), "': ", e.what()));
  } catch (...) {
    log::error(cat(hook, " failed in ", typeNameOf(c), " on '", c.object().name(), "'"));
  }
}
}  // namespace

struct World::PostQueue {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
};

World::World()
    : routines_(clock_),
      active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      posted_(std::make_unique<PostQueue>()) {
  active_->world_ = this;
  persistent_->world_ = this;
  gCurrent = this;
}

World::~World() {
  // Scene objects go first while the world is still whole; their routines go with them.
  inFrame_ = false;
  for (Scene* s : {active_.get(), persistent_.get()})
    while (s->rootCount()) destroyImmediate(s->roots_.back().get());
  // A world created later may have taken over gCurrent and must keep it.
  if (gCurrent == this) gCurrent = nullptr;
}

World* World::current() { return gCurrent; }

int World::addStageHook(Stage stage, std::function<void()> hook) {
  int id = nextHookId_++;
  hooks_.push_back({id, stage, std::make_shared<const std::function<void()>>(std::move(hook))});
  return id;
}

bool World::hasStageHook(const void* key) const {
  return std::any_of(hooks_.begin(), hooks_.end(), [key](const Hook& h) { return h.key == key; });
}

// The key marks whose hook it is: asking again with the same key adds nothing and returns false,
// so callers may ask repeatedly.
bool World::ensureStageHook(const void* key, Stage stage, std::function<void()> hook) {
  if (hasStageHook(key)) return false;
  hooks_.push_back(
      {nextHookId_++, stage, std::make_shared<const std::function<void()>>(std::move(hook)), key});
  return true;
}

void World::removeStageHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](auto& h) { return h.id == id; }),
               hooks_.end());
}

void World::runStage(Stage s) {
  // Indexes: a hook may add another hook.
  for (std::size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].stage == s) {
      // This copy keeps the function alive while it runs, even if the hook removes itself or adds
      // another and so moves or erases hooks_[i].
      std::shared_ptr<const std::function<void()>> fn = hooks_[i].fn;
      guarded("Frame stage failed: ", *fn);
    }
}

void World::post(std::function<void()> task) {
  std::lock_guard lock(posted_->mutex);
  posted_->tasks.push_back(std::move(task));
}

void World::step() {
  inFrame_ = true;
  clock_.advance();               // 1
  runStage(Stage::Input);         // 2
  runStage(Stage::HostMessages);  // 3
  {                               // 4
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_->mutex);
      // Swapped out under the lock but run without it, so a task can call post() without deadlock;
      // what it posts waits for the next step.
      tasks.swap(posted_->tasks);
    }
    for (auto& t : tasks) guarded("Main-thread task failed: ", t);
    runStage(Stage::Loads);
  }
  {  // 5
    // Taking the whole queue means that a component enabled by one of these start calls lands in
    // the fresh startQueue_ and starts next frame.
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : queue) {
      Component* c = ref.get();
      if (!c) continue;
      c->startQueued_ = false;
      // A component that was disabled before its turn is dropped here. Its startQueued_ flag is
      // already cleared, so the next enable queues it again.
      if (c->started_ || !c->isActiveAndEnabled() || c->destroyQueued_) continue;
      // Marked before the call, so a start that throws is not retried and the component still gets
      // its updates.
      c->started_ = true;
      call("Start", *c, [c] { c->start(); });
    }
  }
  {  // 6
    // The count is fixed up front, so components registered by an update lie beyond it. Indexes
    // are used because registering may reallocate the list, and a slot turns null when its
    // component is torn down during the walk.
    const std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = updateList_[i];
      if (c && c->started_ && c->enabled_ && c->object_->activeInHierarchy_)
        call("Update", *c, [c] { c->update(); });
    }
  }
  routines_.resumeWaiting();   // 7
  runStage(Stage::Animation);  // 8
  {                            // 9
    // Counted afresh, so components added during updates are within range now, but the started_
    // test holds them back until their start has run.
    const std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = updateList_[i];
      if (c && c->started_ && c->enabled_ && c->object_->activeInHierarchy_)
        call("LateUpdate", *c, [c] { c->lateUpdate(); });
    }
  }
  runStage(Stage::Audio);        // 10
  runStage(Stage::Render);       // 11
  routines_.resumeEndOfFrame();  // 12
  runStage(Stage::EndOfFrame);
  runDeferred();  // 13
  inFrame_ = false;
}

World::DispatchScope::~DispatchScope() {
  // Only the outermost scope outside a frame flushes the queues. Nested scopes leave that to the
  // outer one, whose loops may still be walking the objects, and within a frame step() does it at
  // the end.
  if (--world.dispatchDepth_ == 0 && !world.inFrame_) world.runDeferred();
}

void World::runDeferred() {
  if (inDeferred_) return;  // the outer pass picks up what was queued
  inDeferred_ = true;
  // Destroys queued during these destroys (by onDestroy) are handled in the same pass.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // Moved out before the walk, because an onDestroy can append to the member list. An object may
    // also have died with an earlier one, hence the null check on each reference.
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& ref : objects)
      if (Object* o = ref.get()) destroyImmediate(o);
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      teardown(*c);
      Object& o = *c->object_;
      // Looked up after teardown, since onDestroy may have changed the component list and an index
      // taken earlier could be stale.
      auto it = std::find_if(o.components_.begin(), o.components_.end(),
                             [c](auto& p) { return p.get() == c; });
      if (it != o.components_.end()) o.components_.erase(it);
    }
  }
  if (!pendingScenes_.empty()) {
    // The last switch asked for wins; earlier ones never become active.
    auto scene = std::move(pendingScenes_.back());
    pendingScenes_.clear();
    applySceneSwitch(std::move(scene));
  }
  // Compacts only when there are more than 64 holes and they fill over half the list: 70 holes in
  // 130 slots qualify, 70 in 200 do not. Order is kept, and updateSlot_ must follow each move
  // because teardown finds the slot through it.
  if (updateHoles_ > 64 && updateHoles_ * 2 > updateList_.size()) {
    std::size_t w = 0;
    for (Component* c : updateList_)
      if (c) {
        c->updateSlot_ = static_cast<std::uint32_t>(w);
        updateList_[w++] = c;
      }
    updateList_.resize(w);
    updateHoles_ = 0;
  }
  inDeferred_ = false;
}

// ---- Objects ----

Object* World::createObject(std::string name, Object* parent) {
  return adopt(std::make_unique<Object>(std::move(name)), parent);
}

// Takes ownership of the tree and attaches it to the parent, or to the active scene's roots when
// there is none. The link is made before enterWorld(), so awake calls already see the tree in
// place. A null tree returns null, and a parent from another world throws, which frees the tree.
Object* World::adopt(std::unique_ptr<Object> tree, Object* parent) {
  if (!tree) return nullptr;
  if (parent && parent->world_ != this)
    throw std::logic_error("adopt: parent is not in this world");
  Object* raw = tree.get();
  Scene& scene = parent ? *parent->scene_ : *active_;
  raw->parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(tree));
  else
    scene.roots_.push_back(std::move(tree));
  enterWorld(*raw, scene, parent);
  return raw;
}

void World::enterWorld(Object& root, Scene& scene, Object* parent) {
  // The whole tree gets its world, scene and update slots before the first awake runs, so an awake
  // can reach any object in it.
  root.forEach([&](Object& o) {
    o.world_ = this;
    o.scene_ = &scene;
    for (auto& c : o.components_) registerComponent(*c);
  });
  // Under an inactive parent nothing wakes yet; activate() on that parent later reaches this
  // object through its children.
  bool parentActive = parent ? parent->activeInHierarchy_ : true;
  if (root.active_ && parentActive) activate(root);
}

void World::registerComponent(Component& c) {
  // UINT32_MAX means not listed. A component that already has a slot is left alone, otherwise it
  // would be updated twice per frame.
  if (c.updateSlot_ != UINT32_MAX) return;
  c.updateSlot_ = static_cast<std::uint32_t>(updateList_.size());
  updateList_.push_back(&c);
}

void World::bringUp(Component& c) {
  DispatchScope scope(*this);
  // awake may destroy its own component at once, so the reference is tested before c is touched
  // again.
  Ref<Component> alive(&c);
  if (!c.awoken_) {
    // Set before the call, so that an awake which leads back here does not run twice. It stays set
    // across deactivation, so later activations only enable.
    c.awoken_ = true;
    call("Awake", c, [&c] { c.awake(); });
  }
  if (alive && c.enabled_ && c.object_->activeInHierarchy_) enableComponent(c);
}

void World::activate(Object& o) {
  if (o.activeInHierarchy_) return;
  DispatchScope scope(*this);
  // Must be set before the components come up, because bringUp() checks it before enabling them.
  // If an awake deactivates this object, the loops below see the flag drop and stop.
  o.activeInHierarchy_ = true;
  Ref<Object> alive(&o);
  // Indexes: an awake may add components or children.
  for (std::size_t i = 0; i < o.components_.size() && alive && o.activeInHierarchy_; ++i)
    bringUp(*o.components_[i]);
  for (std::size_t i = 0; i < o.children_.size() && alive && o.activeInHierarchy_; ++i) {
    Object& ch = *o.children_[i];
    // A child switched off by its own flag keeps its entire subtree down, whatever the parent's
    // state.
    if (ch.active_) activate(ch);
  }
}

void World::deactivate(Object& o) {
  if (!o.activeInHierarchy_) return;
  DispatchScope scope(*this);
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // Components are disabled while activeInHierarchy_ is still true, and before the children are.
    // Their routines stop for good here, as activating the object again does not restart them.
    disableComponent(c);
    routines_.stopAll(c);
  }
  o.activeInHierarchy_ = false;
  for (std::size_t i = 0; i < o.children_.size(); ++i) deactivate(*o.children_[i]);
}

void World::enableComponent(Component& c) {
  if (c.enableCalled_) return;
  // Flipped before the call, here and in disableComponent(), so enable and disable calls strictly
  // alternate even when a handler toggles its own component.
  c.enableCalled_ = true;
  call("OnEnable", c, [&c] { c.onEnable(); });
  // Start happens once in a component's life; switching it off and on before that must not queue
  // it twice.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
  }
}

void World::disableComponent(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  call("OnDisable", c, [&c] { c.onDisable(); });
}

void World::teardown(Component& c) {
  disableComponent(c);
  routines_.stopAll(c);
  // A component that never awoke gets no onDestroy. Clearing the flag first keeps a second
  // teardown from calling it again.
  if (c.awoken_) {
    c.awoken_ = false;
    call("OnDestroy", c, [&c] { c.onDestroy(); });
  }
  routines_.stopAll(c);  // onDestroy may have started one
  if (c.updateSlot_ != UINT32_MAX && c.updateSlot_ < updateList_.size() &&
      updateList_[c.updateSlot_] == &c) {
    // Nulled rather than erased, because step() may be walking the list by index at this moment.
    updateList_[c.updateSlot_] = nullptr;
    ++updateHoles_;
  }
  c.updateSlot_ = UINT32_MAX;
}

void World::teardown(Object& o) {
  if (o.world_ != this) return;
  DispatchScope scope(*this);
  // The whole subtree is disabled before any onDestroy runs; then children are torn down ahead of
  // this object's own components.
  deactivate(o);
  for (std::size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
  for (std::size_t i = 0; i < o.components_.size(); ++i) teardown(*o.components_[i]);
}

void World::destroy(Object* o) {
  if (!o || o->destroyQueued_) return;
  // With no frame and no lifecycle dispatch under way nothing is walking the object, so it goes at
  // once. Otherwise it is queued, and destroyQueued_ turns repeated requests into no-ops.
  if (!inFrame_ && dispatchDepth_ == 0) {
    destroyImmediate(o);
    return;
  }
  o->destroyQueued_ = true;
  destroyObjects_.emplace_back(o);
}

void World::destroy(Component* c) {
  if (!c || c->destroyQueued_) return;
  c->destroyQueued_ = true;
  destroyComponents_.emplace_back(c);
  // The component is queued in every case; when nothing is running, the queue is flushed straight
  // away.
  if (!inFrame_ && dispatchDepth_ == 0) runDeferred();
}

void World::destroyImmediate(Object* o) {
  if (!o) return;
  Ref<Object> alive(o);
  teardown(*o);
  if (!alive) return;  // an onDestroy destroyed it already
  std::unique_ptr<Object> self = o->detachFromParent();
  self.reset();
}

// Only roots sit in a scene's list, so marking a nested object moves the root above it and
// everything below that root. No lifecycle calls run, and null or an object of another world is
// ignored.
void World::dontDestroyOnLoad(Object* o) {
  if (!o || o->world_ != this) return;
  Object* root = o->root();
  if (root->scene_ == persistent_.get()) return;
  auto& roots = root->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [root](auto& p) { return p.get() == root; });
  if (it == roots.end()) return;
  auto self = std::move(*it);
  roots.erase(it);
  persistent_->roots_.push_back(std::move(self));
  root->forEach([&](Object& x) { x.scene_ = persistent_.get(); });
}

// Looks through the active scene before the persistent one. For "Canvas/Panel/Title" only roots
// are compared with "Canvas", and "Panel/Title" goes to findChild; if that fails, the next root of
// the same name is tried. A plain name is matched depth first, and an inactive object hides its
// whole subtree.
Object* World::find(std::string_view nameOrPath) const {
  auto slash = nameOrPath.find('/');
  for (const Scene* s : {active_.get(), persistent_.get()}) {
    for (auto& r : s->roots_) {
      if (slash != std::string_view::npos) {
        if (r->name_ == nameOrPath.substr(0, slash)) {
          Object* hit = r->findChild(nameOrPath.substr(slash + 1));
          if (hit && hit->activeInHierarchy_) return hit;
        }
        continue;
      }
      Object* found = nullptr;
      std::function<void(Object&)> walk = [&](Object& o) {
        if (found || !o.activeInHierarchy_) return;
        if (o.name_ == nameOrPath) {
          found = &o;
          return;
        }
        for (auto& c : o.children_) walk(*c);
      };
      walk(*r);
      if (found) return found;
    }
  }
  return nullptr;
}

void World::collectRoots(std::vector<Object*>& out, bool includeInactive) const {
  for (const Scene* s : {active_.get(), persistent_.get()})
    for (auto& r : s->roots_)
      if (includeInactive || r->activeInHierarchy_) out.push_back(r.get());
}

// ---- Instantiation ----

std::unique_ptr<Object> World::cloneTree(const Object& original) {
  std::unordered_map<Entity*, Entity*> map;
  std::vector<std::pair<Component*, const TypeInfo*>> cloned;
  std::function<std::unique_ptr<Object>(const Object&)> copy = [&](const Object& src) {
    auto dst = std::make_unique<Object>(src.name_);
    dst->active_ = src.active_;
    dst->layer_ = src.layer_;
    dst->transform_.copyFrom(src.transform_);
    map[const_cast<Object*>(&src)] = dst.get();
    for (auto& c : src.components_) {
      const TypeInfo* t = c->typeInfo();
      if (!t || !t->clone)
        throw std::runtime_error(
            cat("cannot copy '", src.name_, "': a component type is not registered"));
      auto nc = t->clone(*c);
      nc->object_ = dst.get();
      map[c.get()] = nc.get();
      cloned.emplace_back(nc.get(), t);
      dst->components_.push_back(std::move(nc));
    }
    for (auto& ch : src.children_) {
      auto nch = copy(*ch);
      nch->parent_ = dst.get();
      dst->children_.push_back(std::move(nch));
    }
    return dst;
  };
  auto root = copy(original);
  // Maps a source entity to its copy, and gives null for null as well as for entities outside the
  // copied tree.
  RemapFn remap = [&map](Entity* e) -> Entity* {
    if (!e) return nullptr;
    auto it = map.find(e);
    return it == map.end() ? nullptr : it->second;
  };
  // Runs once the full tree exists, since a field may point to an object copied later than its
  // holder. The walk over base types covers inherited fields.
  for (auto& [c, t] : cloned)
    for (const TypeInfo* at = t; at; at = at->base)
      for (auto& f : at->fields)
        if (f.remap) f.remap(c, remap);
  return root;
}

Object* World::instantiate(const Object& original, Object* parent, bool worldPositionStays) {
  // Read before adopt(), whose awake calls could move the original.
  Vec3 pos = original.transform_.position();
  Quat rot = original.transform_.rotation();
  Object* o = adopt(cloneTree(original), parent);
  // By now the awake calls have run with the copied local values; without worldPositionStays those
  // values simply apply under the new parent.
  if (worldPositionStays && parent) {
    o->transform_.setPosition(pos);
    o->transform_.setRotation(rot);
  }
  return o;
}

Object* World::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  auto tree = cloneTree(original);
  // Placed before adoption so that awake sees the final placement.
  Object* raw = tree.get();
  // The parent is set for a moment so that the two setters convert the world placement into its
  // frame; adopt() makes the real link.
  raw->parent_ = parent;
  raw->transform_.setPosition(position);
  raw->transform_.setRotation(rotation);
  raw->parent_ = nullptr;
  return adopt(std::move(tree), parent);
}

// ---- Scenes ----

void World::switchScene(std::unique_ptr<Scene> scene) {
  if (inFrame_) {
    pendingScenes_.push_back(std::move(scene));
    return;
  }
  applySceneSwitch(std::move(scene));
}

void World::applySceneSwitch(std::unique_ptr<Scene> scene) {
  auto old = std::move(active_);
  while (old->rootCount()) destroyImmediate(old->roots_.back().get());
  active_ = std::move(scene);
  active_->world_ = this;
  // The roots are taken out and adopted one by one, because adopt() itself appends each to the
  // active scene's list and brings its components up. active_ must already be the new scene by
  // then.
  auto roots = std::move(active_->roots_);
  active_->roots_.clear();
  for (auto& r : roots) adopt(std::move(r), nullptr);
}

void World::switchScene(std::string name, std::vector<std::unique_ptr<Object>> roots) {
  auto scene = std::make_unique<Scene>(std::move(name));
  scene->roots_ = std::move(roots);
  switchScene(std::move(scene));
}

void World::setApplicationPaused(bool paused) {
  // The scope holds back destroys asked for by handlers until the loop ends; flushing them earlier
  // could compact updateList_ during the walk.
  DispatchScope scope(*this);
  for (Component* c : updateList_)
    if (c && c->isActiveAndEnabled())
      call("OnApplicationPause", *c, [&] { c->onApplicationPause(paused); });
}

// Also reaches components whose start has not run yet, as only the active and enabled state is
// tested.
void World::setApplicationFocus(bool focused) {
  DispatchScope scope(*this);
  for (Component* c : updateList_)
    if (c && c->isActiveAndEnabled())
      call("OnApplicationFocus", *c, [&] { c->onApplicationFocus(focused); });
}

}  // namespace engine
