/*
 * Steps through a list of overlay pictures and shows the chosen one in the preview while handing
 * the same sprite to the export state. Button presses and the template reset both change
 * CurrentLayer and then call showLayer, which brings the counter, the button's look, the overlay
 * image and the export state in line with it. The widgets belong to SettingController.
 */
#include "orvel/preview/LayerManagement.h"

#include "engine/core/Guard.h"
#include "engine/core/Text.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/FrameManager.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

LayerManagement* LayerManagement::instance = nullptr;

void LayerManagement::reflect(engine::TypeBuilder<LayerManagement>& t) {
  t.field("_BunchOfLayers", &LayerManagement::_BunchOfLayers)
      .field("CurrentLayer", &LayerManagement::CurrentLayer)
      .field("_LSprite", &LayerManagement::_LSprite);
  t.method("OnLayerButtonClicked", &LayerManagement::OnLayerButtonClicked)
      .method("EnableLayer", &LayerManagement::EnableLayer)
      .method("DisableLayer", &LayerManagement::DisableLayer)
      .method("SetOnExport", &LayerManagement::SetOnExport);
}

void LayerManagement::awake() {
  instance = this;
  // The reset step captures `this` and runs resetLayer in the Templates stage.
  resetStep_ = ResetStep(ResetStage::Templates, "layer", [this] { resetLayer(); });
}

void LayerManagement::onDestroy() {
  if (instance == this) instance = nullptr;
}

void LayerManagement::onEnable() {
  // The starting state is written once; enabling the component again must not replace the overlay
  // the user has chosen since.
  if (started_) return;
  started_ = true;
  if (auto* ec = ExportController::instance) ec->_LayerSprite = _LSprite;
  if (auto* settings = SettingController::instance) setText(settings->_LayerCounter.get(), "0");
}

// The overlay image follows the visible projector each frame, as the frame's parent does in
// FrameManager.
void LayerManagement::lateUpdate() {
  if (auto* settings = SettingController::instance)
    if (engine::UiImage* image = settings->_LayerImage.get())
      if (image->object().activeInHierarchy()) fitToShownProjector(image->object());
}

void LayerManagement::OnLayerButtonClicked() {
  const int count = static_cast<int>(_BunchOfLayers.size());
  // With four pictures the presses give 1, 2, 3, 0. The count test keeps the modulo from dividing
  // by zero on an empty list.
  CurrentLayer = count > 0 ? (CurrentLayer + 1) % count : 0;
  SettingController* settings = SettingController::instance;
  if (settings && CurrentLayer == 1) setActive(settings->Inrto_Overlay, true);
  showLayer();
}

void LayerManagement::showLayer() {
  SettingController* settings = SettingController::instance;
  // Without a settings controller the export state's sprite is left as it was too.
  if (!settings) return;
  setText(settings->_LayerCounter.get(), engine::cat(CurrentLayer));
  const bool chosen = CurrentLayer != 0;
  setActive(settings->CounterParent, chosen);
  // Button sprite 1 stands for a chosen layer, sprite 0 for none; a list too short for the index
  // leaves the button as it is.
  const std::size_t look = chosen ? 1 : 0;
  if (engine::Object* button = settings->_LayerButton.get())
    if (auto* image = button->getComponent<engine::UiImage>();
        image && look < settings->_LayerSprite.size())
      image->sprite = settings->_LayerSprite[look];
  // An index past the list, such as 0 on an empty list, gives null, which clears both the
  // preview's and the export's overlay.
  std::shared_ptr<engine::Sprite> picture =
      static_cast<std::size_t>(CurrentLayer) < _BunchOfLayers.size()
          ? _BunchOfLayers[static_cast<std::size_t>(CurrentLayer)]
          : nullptr;
  if (engine::UiImage* image = settings->_LayerImage.get()) image->sprite = picture;
  if (auto* ec = ExportController::instance) ec->_LayerSprite = picture;
}

void LayerManagement::resetLayer() {
  CurrentLayer = 0;
  showLayer();
}

// Only visibility changes here and in DisableLayer; CurrentLayer and the export state's sprite
// stay.
void LayerManagement::EnableLayer() {
  if (auto* settings = SettingController::instance) setActive(settings->_LayerImage, true);
}

void LayerManagement::DisableLayer() {
  if (auto* settings = SettingController::instance) setActive(settings->_LayerImage, false);
}

void LayerManagement::SetOnExport() {
  // The export scene's assembler puts the export state's overlay on its own image when it
  // starts; this is the same step for a caller that wants it done again.
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  if (engine::Object* image = world() ? world()->find("LayerImage") : nullptr)
    if (auto* ui = image->getComponent<engine::UiImage>()) {
      ui->sprite = ec->_LayerSprite;
      // With no overlay the image object is switched off, so an image without a sprite is not
      // drawn.
      image->setActive(ec->_LayerSprite != nullptr);
    }
}

}  // namespace orvel
