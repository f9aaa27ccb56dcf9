// The slideshow export's progress: three displays, one per screen shape, count the theme's
// length down while the theme records itself.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/CutTimer.h"

namespace engine {
class UiImage;
}

namespace Lumo {

class VideoProgressManager : public engine::Component {
 public:
  static VideoProgressManager* instance;

  bool startCalculate = false;
  float TotalLength = 0, CurrentTime = 0;  // seconds: the theme's length and the time left
  engine::Ref<engine::Component> PercentageViewPortrait, PercentageViewSquare,
      PercentageViewLandscape;  // UI texts
  engine::Ref<engine::UiImage> PortraitLoader, SquareLoader, LandscapeLoader;
  bool VideoReadyNow = false;

  void awake() override;
  void onDestroy() override;
  void update() override;
  // Starts the countdown over `seconds`.
  void begin(float seconds);

  static void reflect(engine::TypeBuilder<VideoProgressManager>& t);

 private:
  orvel::CutTimer countdown_;
};

}  // namespace Lumo
