/*
 * Registers the preview's components with the engine, one call per type, each under a string equal
 * to its class name.
 */
#include "orvel/preview/PreviewTypes.h"
#include "orvel/preview/FrameManager.h"
#include "orvel/preview/LayerManagement.h"

#include "engine/scene/Register.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/preview/TextureAdd.h"
#include "orvel/preview/VCR.h"

namespace orvel {

// A new preview component needs a line here besides its include. The string is a literal of its
// own, so renaming a class does not change the name it is registered under.
void registerPreviewTypes() {
  engine::registerComponent<SetResolution>("SetResolution");
  engine::registerComponent<LayerManagement>("LayerManagement");
  engine::registerComponent<FrameManager>("FrameManager");
  // This type and the next three are implemented together in Projector.cpp.
  engine::registerComponent<Projector>("Projector");
  engine::registerComponent<PreviewManager>("PreviewManager");
  engine::registerComponent<TempletePreviewManager>("TempletePreviewManager");
  engine::registerComponent<SeekbarManager>("SeekbarManager");
  engine::registerComponent<SettingController>("SettingController");
  engine::registerComponent<TemplateLoader>("TemplateLoader");
  engine::registerComponent<SelectMusic>("SelectMusic");
  engine::registerComponent<SelectVideo>("SelectVideo");
  engine::registerComponent<VCR>("VCR");
  engine::registerComponent<TextureAdd>("TextureAdd");
}

}  // namespace orvel
