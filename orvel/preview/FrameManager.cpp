/*
 * Places a frame template from a bundle file under FrameParent and keeps that parent the size of
 * the projector now showing. A host message reaches loadMyFrame, which checks it and starts a
 * named routine; the routine awaits the placement and updates the export state only when a frame
 * came. RemoveFrame stops the same routine before it clears the instance, the bundle and the
 * export state's selection.
 */
#include "orvel/preview/FrameManager.h"

#include <filesystem>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/Placement.h"
#include "orvel/preview/Projector.h"

namespace orvel {

FrameManager* FrameManager::instance = nullptr;

void FrameManager::reflect(engine::TypeBuilder<FrameManager>& t) {
  t.field("CurrentFrame", &FrameManager::CurrentFrame)
      .field("FrameParent", &FrameManager::FrameParent);
  t.method("loadMyFrame", &FrameManager::loadMyFrame)
      .method("RemoveFrame", &FrameManager::RemoveFrame);
}

void FrameManager::awake() { instance = this; }

void FrameManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void fitToShownProjector(engine::Object& holder) {
  Projector* p = Projector::instance;
  if (!p) return;
  // The first active projector wins; PreviewManager::load leaves just the one of the chosen shape
  // switched on.
  for (auto* ref : {&p->PreviewProjector_720X1280, &p->PreviewProjector_720X900,
                    &p->PreviewProjector_720X720, &p->PreviewProjector_1280X720})
    if (engine::UiRawImage* shown = ref->get(); shown && shown->object().activeInHierarchy()) {
      auto& t = holder.transform();
      const auto& from = shown->object().transform();
      // The anchors go to the centre before position and size are copied, since an anchored
      // position is measured from them.
      t.setAnchorMin({0.5f, 0.5f});
      t.setAnchorMax({0.5f, 0.5f});
      t.setAnchoredPosition(from.anchoredPosition());
      t.setRectSize(from.rectSize());
      return;
    }
}

// Refitted each frame, so a change of shape, which switches projectors, needs no call to this
// class.
void FrameManager::lateUpdate() {
  if (engine::Object* parent = FrameParent.get(); parent && parent->activeInHierarchy())
    fitToShownProjector(*parent);
}

void FrameManager::loadMyFrame(std::string bundleAndName) {
  // "a/b?Gold" gives the path "a/b" and the name "Gold"; a second '?' makes three parts and is
  // refused. A refused message returns before stopRoutine, so a load already running goes on.
  std::vector<std::string> parts = engine::split(bundleAndName, '?');
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
    reportLoadFailure(
        "frame", parts.empty() ? "" : parts[0],
        engine::cat("loadMyFrame: '", bundleAndName, "' is not bundle path?object name"));
    return;
  }
  stopRoutine("loadRoutine");
  startRoutine("loadRoutine", loadRoutine(parts[0], parts[1]));
}

// Both strings are taken by value: the coroutine outlives the caller's `parts`.
engine::Routine FrameManager::loadRoutine(std::string path, std::string name) {
  ExportController* ec = ExportController::instance;
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = FrameParent.get();
  // Only a frame that came replaces the previous one, its bundle file (closed, keeping what was
  // built from it) and its name.
  PlacementSlot slot{&CurrentFrame, ec ? &ec->_CurrentFrame : nullptr, BundleRelease::KeepObjects};
  Placement placement;
  engine::Routine place = placeTemplate(world(), request, slot, &placement);
  co_await place;
  if (!placement.placed()) {
    if (placement.failure == Placement::Failure::Open)
      engine::log::error("Bundle file loaded from storage but cannot generate.");
    reportLoadFailure("frame", path, placement.error);
    co_return;
  }
  if (ec) {
    ec->_FramePrefabName = name;
    ec->_IsFrameSelected = true;
  }
}

void FrameManager::RemoveFrame(std::string) {
  // Stopped first, or a load still under way could put a frame back after the removal.
  stopRoutine("loadRoutine");
  ExportController* ec = ExportController::instance;
  if (ec) {
    releaseBundle(ec->_CurrentFrame, BundleRelease::KeepObjects);
    ec->_CurrentFrame = nullptr;
  }
  engine::guarded("", [&] {
    if (engine::Object* old = CurrentFrame.get()) world()->destroy(old);
  });
  CurrentFrame = nullptr;
  if (ec) {
    ec->_IsFrameSelected = false;
    ec->_FramePrefabName.clear();
  }
}

}  // namespace orvel
