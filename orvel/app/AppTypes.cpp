#include "orvel/app/AppTypes.h"

#include "engine/scene/Register.h"
#include "orvel/app/DemoLauncher.h"
#include "orvel/app/LaunchApp.h"

namespace orvel {

void registerAppTypes() {
  registerDemoTypes();
  engine::registerComponent<LaunchApp>("LaunchApp");
  engine::registerComponent<PreviewLauncher>("PreviewLauncher");
  engine::registerComponent<ApplicationLauncher>("ApplicationLauncher");
  engine::registerComponent<PanelHider>("PanelHider");
}

}  // namespace orvel
