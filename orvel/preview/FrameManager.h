// Frames: a template object from a bundle file of its own, stretched over the preview. The
// frame's bundle file stays open in the export state, so the export scene takes it again.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"

namespace engine {
class Bundle;
class Object;
}  // namespace engine

namespace orvel {

class FrameManager : public engine::Component {
 public:
  static FrameManager* instance;

  engine::Ref<engine::Object> CurrentFrame, FrameParent;

  void awake() override;
  void lateUpdate() override;
  void onDestroy() override;

  // Host messages. `loadMyFrame`: bundle path?object name. A frame that cannot be loaded is
  // reported (LoadFailed "frame") and the previous frame stays, on screen and for the export.
  void loadMyFrame(std::string bundleAndName);
  void RemoveFrame(std::string ignored);

  static void reflect(engine::TypeBuilder<FrameManager>& t);

 private:
  engine::Routine loadRoutine(std::string path, std::string name);
};

// Sizes `holder` to the projector the preview shows now, so that what it holds covers the
// picture and not the whole preview area around it.
void fitToShownProjector(engine::Object& holder);

}  // namespace orvel
