// The legacy capture component: sized by the export quality, it binds to the host's capture
// class where one exists and otherwise only logs that it is unavailable. It never captures:
// its camera's picture passes through unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace Lumo {

class Capture : public engine::Component {
 public:
  static Capture* instance;

  int videoWidth = 720, videoHeight = 1280;  // pixels
  int videoFrameRate = 30;
  int videoBitRate = 3000;
  std::string videoDir;
  // Handle of the host's capture object; 0 when none (always on a desktop).
  std::int64_t capturingObject = 0;
  std::string playerActivityContext;
  bool isRunning = false;

  void awake() override;
  void onDestroy() override;

  static void reflect(engine::TypeBuilder<Capture>& t);
};

}  // namespace Lumo
