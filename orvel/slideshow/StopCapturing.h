// Ends photo-slideshow recordings when the theme finishes (invoked by name from the scene); in
// the preview scene the same call ends the slideshow preview instead.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"

namespace Memora {

class StopCapturing : public engine::Component {
 public:
  static StopCapturing* instance;

  void awake() override;
  void onDestroy() override;

  void stopCaptur();

  static void reflect(engine::TypeBuilder<StopCapturing>& t);

 private:
  // The end display of a finished slideshow preview: full seek bar, total time, replay button.
  engine::Routine showComplete();
};

}  // namespace Memora
