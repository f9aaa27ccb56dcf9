/*
 * Enters the app's component types in the engine's registry, each under the text name given beside
 * its class, after the demo types have registered theirs.
 */
#include "orvel/app/AppTypes.h"

#include "engine/scene/Register.h"
#include "orvel/app/DemoLauncher.h"
#include "orvel/app/Languages.h"
#include "orvel/app/LaunchApp.h"

namespace orvel {

void registerAppTypes() {
  registerDemoTypes();
  engine::registerComponent<LaunchApp>("LaunchApp");
  engine::registerComponent<PreviewLauncher>("PreviewLauncher");
  engine::registerComponent<ApplicationLauncher>("ApplicationLauncher");
  engine::registerComponent<PanelHider>("PanelHider");
  engine::registerComponent<SetLanguage>("SetLanguage");
  engine::registerComponent<LanguageInput>("LanguageInput");
  engine::registerComponent<Loading_Txt_Controller>("Loading_Txt_Controller");
}

}  // namespace orvel
