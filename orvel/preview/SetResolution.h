// The preview screen's layout: the preview takes a share of the control canvas's height at a 9:16
// shape, the projectors, panels and seek bar are sized to it, and the side controls sit halfway
// between the preview's edges and the canvas edges. Also records the device's screen size once.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Canvas;
class Object;
}  // namespace engine

namespace orvel {

class SetResolution : public engine::Component {
 public:
  static SetResolution* instance;

  engine::Ref<engine::Canvas> _ControlCanvas, _ThemeCanvas;
  engine::Ref<engine::Object> _PreviewBack, _TimeSeekBar, _BackSupport;
  std::vector<engine::Ref<engine::Object>> _RightSideObject, _LeftSideObject;
  // Controls other components reach through this one.
  engine::Ref<engine::Object> BeatSlider, SimulationSlider, RefreshBeatSlider,
      RefreshSimulationSlider, FavParticleButton, LayerButton, CurrentSecond, TotalSecong,
      _LivePreviewSection, _BottomPanelScroller;

  float _PreviewCanvasX = 0, _PreviewCanvasY = 0;
  float _myPreviewHeight = 0;
  float PortraitViewX = 0, PortraitViewY = 0;
  float fullportraitViewX = 0, fullportraitViewY = 0;
  engine::Vec2 Native_9_16;

  void awake() override;
  void start() override;
  void onDestroy() override;
  // Hides every side control a template message may show.
  void hideSideControls();

  // Lays the preview out at `Percentage` percent of the control canvas's height.
  void CalculatePreview(float Percentage);
  static void reflect(engine::TypeBuilder<SetResolution>& t);

 private:
  ResetStep resetStep_;
};

}  // namespace orvel
