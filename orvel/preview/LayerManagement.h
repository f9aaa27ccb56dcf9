// Layers: a fixed set of overlay pictures over the preview, chosen by stepping through them with
// the layer button; the one chosen is what the export shows over the composition.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Sprite;
}

namespace orvel {

class LayerManagement : public engine::Component {
 public:
  static LayerManagement* instance;

  // Index 0 is the picture shown while no layer is chosen.
  std::vector<std::shared_ptr<engine::Sprite>> _BunchOfLayers;
  int CurrentLayer = 0;
  // The overlay the export state holds until the first press.
  std::shared_ptr<engine::Sprite> _LSprite;

  void awake() override;
  void onEnable() override;
  void lateUpdate() override;
  void onDestroy() override;

  // The layer button: the next overlay, after the last one back to 0.
  void OnLayerButtonClicked();
  void EnableLayer();
  void DisableLayer();
  // The template loader's reset: back to layer 0, its picture shown, the counter hidden.
  void resetLayer();
  // Gives the export scene's overlay image the current overlay.
  void SetOnExport();

  static void reflect(engine::TypeBuilder<LayerManagement>& t);

 private:
  void showLayer();
  bool started_ = false;
  ResetStep resetStep_;
};

}  // namespace orvel
