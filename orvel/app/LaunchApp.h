// The launch scene: the launcher hands the host the catalogue settings, waits, and loads the
// preview scene in the background, switching to it once the load reaches 90 %. Also the other
// launchers a launch scene may carry, the progress label and the panel hider.
#pragma once

#include <memory>
#include <string>

#include "engine/doc/SceneManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

inline constexpr const char* kPreviewScene = "_PreviewScreen";
inline constexpr const char* kExportScene = "_ExportScene";

class LaunchApp : public engine::Component {
 public:
  static LaunchApp* instance;

  // Handed to the host unchanged, in this order.
  std::string THEME_COUNT_LINK, CAT_LINK, THEME_LINK, SONG_CAT, SONG_FILE,
      WHAT_S_NEW_UPDATE_COUNTER, APP_ID, APP_TAG, CAT_ID_TAG, SONG_TAG, ALL_THEME_LINK;
  std::shared_ptr<engine::SceneLoadOperation> async;  // the pending scene load

  void awake() override;
  void onDestroy() override;

  void LaunchNow1();  // button
  void waitingLuanchTime(std::string seconds);
  void SwitchScene(std::string ignored);
  void EnablePanel(std::string ignored);

  std::vector<std::string> launchSettings() const;
  static void reflect(engine::TypeBuilder<LaunchApp>& t);

 private:
  engine::Routine sceneRoutine();
  engine::Routine launchNowRoutine();
};

// A launch scene may carry this instead: loads the preview scene one frame after it is enabled.
class PreviewLauncher : public engine::Component {
 public:
  void onEnable() override;
  static void reflect(engine::TypeBuilder<PreviewLauncher>&) {}

 private:
  engine::Routine load();
  bool launched_ = false;
};

class ApplicationLauncher : public engine::Component {
 public:
  engine::Ref<engine::Object> FeelTheMusic_Panel;
  void LaunchMyScene(std::string ignored);
  static void reflect(engine::TypeBuilder<ApplicationLauncher>& t);
};

// Hides the object that carries it (a button's handler).
class PanelHider : public engine::Component {
 public:
  void UIDisabe();
  static void reflect(engine::TypeBuilder<PanelHider>& t);
};

// Runs while a background load is pending: logs its progress and allows the activation at 90 %.
engine::Routine watchSceneLoad(std::shared_ptr<engine::SceneLoadOperation> op);

}  // namespace orvel
