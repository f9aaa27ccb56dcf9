/*
 * Loads a bundle's template object and puts an instance of it on screen. placeTemplate awaits
 * loadTemplate for the object and its bundle, lets placeInstance build and arrange the instance,
 * and touches the slot's old bundle only after that worked. Failures are reported through the
 * Placement, and a bundle opened along the way is released on the paths that place nothing from
 * it.
 */
#include "orvel/core/Placement.h"

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "orvel/core/TemplateRoots.h"

namespace orvel {
// The pointer is not cleared: a caller that keeps it still holds the released bundle, which
// loadTemplate recognises by released().
void releaseBundle(std::shared_ptr<engine::Bundle>& bundle, BundleRelease how) {
  if (!bundle || how == BundleRelease::Nothing) return;
  engine::guarded("Bundle release failed: ",
                  [&] { bundle->release(how == BundleRelease::Everything); });
}

void fillParent(engine::Object& o) {
  auto& t = o.transform();
  t.setLocalPosition({0, 0, 0});
  t.setLocalRotation({});
  t.setLocalScale(engine::Vec3::one());
  if (t.isRect()) {
    t.setAnchorMin({0, 0});
    t.setAnchorMax({1, 1});
    t.setOffsetMin({0, 0});
    t.setOffsetMax({0, 0});
  }
}

// The old instance goes only once the new one exists, so a root that yields nothing leaves the
// screen as it was. Its removal is guarded, so a failure there does not stop the new one from
// being placed.
engine::Object* placeInstance(engine::World& world, const engine::Object& root,
                              const PlacementRequest& how, PlacementSlot slot) {
  engine::Object* instance = world.instantiate(root, engine::Vec3{}, engine::Quat{});
  if (!instance) return nullptr;
  if (slot.instance)
    if (engine::Object* old = slot.instance->get(); old && old != instance)
      engine::guarded("The replaced template was not removed: ", [&] { world.destroy(old); });
  if (how.parent) instance->setParent(how.parent, false);
  // Comes after the re-parenting because the values set are local ones, relative to the new
  // parent.
  if (how.fill) fillParent(*instance);
  if (how.activate) instance->setActive(true);
  if (how.aspect) showAspectVariant(*instance, *how.aspect);
  if (slot.instance) *slot.instance = instance;
  return instance;
}

// The request is taken by value, since the routine suspends and may outlast the caller's
// arguments. An object without a root counts as not given, and is then loaded by name.
engine::Routine loadTemplate(PlacementRequest request, Placement* out) {
  *out = Placement{};
  std::shared_ptr<engine::TemplateObject> object = request.object;
  std::shared_ptr<engine::Bundle> bundle = request.bundle;
  if (!object || !object->root()) {
    bool opened = false;
    if (!bundle) {
      std::shared_ptr<engine::BundleOpenOperation> open =
          engine::BundleOpenOperation::start(request.bundlePath);
      auto opening = engine::request(open);
      co_await opening;
      if (!open->ok()) {
        out->failure = Placement::Failure::Open;
        out->error = out->detail = open->error();
        co_return;
      }
      bundle = open->bundle();
      opened = true;
    }
    // Mostly concerns a bundle the caller passed in, which may have been released since.
    if (bundle->released()) {
      out->failure = Placement::Failure::Open;
      out->error = out->detail =
          engine::cat("the bundle of '", request.objectName, "' is not open");
      co_return;
    }
    std::shared_ptr<engine::BundleObjectOperation> load =
        engine::BundleObjectOperation::start(bundle, request.objectName);
    auto loading = engine::request(load);
    co_await loading;
    object = load->error().empty() ? load->object() : nullptr;
    if (!object || !object->root()) {
      out->failure = Placement::Failure::Object;
      out->detail = load->error();
      out->error =
          engine::cat("template object '", request.objectName, "' not loaded: ", load->error());
      // A bundle the caller supplied stays open; it is the caller's to release.
      if (opened) releaseBundle(bundle, BundleRelease::Everything);
      co_return;
    }
  }
  out->object = object;
  out->bundle = bundle;
}

engine::Routine placeTemplate(engine::World* world, PlacementRequest request, PlacementSlot slot,
                              Placement* out) {
  // A bundle opened here is closed again when nothing is placed from it.
  const bool opened = !request.bundle && !(request.object && request.object->root());
  engine::Routine load = loadTemplate(request, out);
  co_await load;
  if (!out->object) co_return;
  std::shared_ptr<engine::TemplateObject> object = out->object;
  std::shared_ptr<engine::Bundle> bundle = out->bundle;
  engine::Object* instance = nullptr;
  // A throw leaves instance null, so it ends in the same Instance failure as a root that gave
  // nothing.
  engine::guarded("Template not placed: ",
                  [&] { instance = placeInstance(*world, *object->root(), request, slot); });
  if (!instance) {
    out->failure = Placement::Failure::Instance;
    out->error = engine::cat("template object '", request.objectName, "' gave no instance");
    if (opened) releaseBundle(bundle, BundleRelease::Everything);
    co_return;
  }
  out->instance = instance;
  // When the slot already holds this bundle, releasing it would close the one the new instance
  // came from. A template given without a bundle leaves the slot's bundle alone.
  if (slot.bundle && bundle && *slot.bundle != bundle) {
    releaseBundle(*slot.bundle, slot.previousBundle);
    *slot.bundle = bundle;
  }
}

}  // namespace orvel
