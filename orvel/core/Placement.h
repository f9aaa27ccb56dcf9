// Putting a bundle's template object on screen: the one sequence the preview and the export use
// for particle, filter, transition, video-effect and frame templates.
//
//   resolve the template (given whole, or loaded by name from an open bundle or a bundle file)
//   -> instantiate -> re-parent -> fill the parent -> activate -> show the aspect's variant
//   -> replace what the slot held (the old instance destroyed, the old bundle released as the
//      slot says)
//
// Nothing in the slot changes unless the new instance is placed: a failed load keeps what is on
// screen, and the caller decides whether to take it away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "orvel/core/Aspect.h"

namespace engine {
class Bundle;
class Object;
class TemplateObject;
class World;
}  // namespace engine

namespace orvel {

enum class BundleRelease {
  Nothing,      // the previous bundle stays open
  KeepObjects,  // closed; what was built from it stays
  Everything,   // closed with everything built from it
};

// Who owns the placed template. Either pointer may be null: nothing of that kind is replaced.
struct PlacementSlot {
  engine::Ref<engine::Object>* instance = nullptr;
  std::shared_ptr<engine::Bundle>* bundle = nullptr;
  BundleRelease previousBundle = BundleRelease::Nothing;
};

struct PlacementRequest {
  // The template: `object` when given whole; else `objectName` loaded from `bundle`, or from the
  // bundle file at `bundlePath` when no bundle is given.
  std::shared_ptr<engine::TemplateObject> object;
  std::shared_ptr<engine::Bundle> bundle;
  std::string bundlePath;
  std::string objectName;
  engine::Object* parent = nullptr;
  bool fill = true;      // local position 0, no rotation, scale 1, anchors and offsets full
  bool activate = true;  // otherwise the instance keeps its template's active state
  // The template root's variant of this aspect shown, the others hidden. An aspect without
  // template variants (or none) leaves them as the template made them.
  std::optional<Aspect> aspect;
};

struct Placement {
  enum class Failure { None, Open, Object, Instance };
  engine::Object* instance = nullptr;
  std::shared_ptr<engine::TemplateObject> object;
  std::shared_ptr<engine::Bundle> bundle;  // the one the template came from, when known
  Failure failure = Failure::None;
  std::string error;   // why nothing was placed, naming the object
  std::string detail;  // the bundle's or the loader's own words
  bool placed() const { return instance != nullptr; }
};

// The whole sequence. A bundle this routine opened itself is closed again when nothing was
// placed from it. `out` must outlive the routine.
engine::Routine placeTemplate(engine::World* world, PlacementRequest request, PlacementSlot slot,
                              Placement* out);

// The first half of placeTemplate, the workers' part: the bundle opened and the template object
// read, into out->object and out->bundle, or out->failure, error and detail as placeTemplate
// gives them (a bundle it opened and could not read the object from is closed again). A load
// can run it while its other steps go on, then place the result at once by passing `object`
// and `bundle` to placeTemplate; the caller then owns the bundle. `out` must outlive it.
engine::Routine loadTemplate(PlacementRequest request, Placement* out);

// From instantiation on, for a root already at hand. Returns the instance, or null when the
// root gave none (the slot unchanged).
engine::Object* placeInstance(engine::World& world, const engine::Object& root,
                              const PlacementRequest& how, PlacementSlot slot);

// Releasing what is already released or absent is harmless.
void releaseBundle(std::shared_ptr<engine::Bundle>& bundle, BundleRelease how);

// Local position 0, no rotation, scale 1; a rect also fills its parent's rect.
void fillParent(engine::Object& o);

}  // namespace orvel
