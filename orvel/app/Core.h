// The assembled core: the engine services a host needs (world, host bridge, scenes, preferences,
// asset folder, worker operations) with every product component type registered. The desktop
// command, the embedding API and the end-to-end tests all run the product through this.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/doc/AssetSource.h"
#include "engine/doc/SceneManager.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/MouseTouches.h"
#include "engine/host/HostBridge.h"
#include "engine/input/BackKey.h"
#include "engine/input/TouchInput.h"
#include "engine/media/AudioSystem.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/WorkerOperation.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"

namespace orvel {

struct CoreOptions {
  std::filesystem::path dataDir;    // the app's persistent data folder (preferences, recordings)
  std::filesystem::path scenesDir;  // empty: the default (see defaultScenesDir)
  std::filesystem::path assetsDir;  // empty: the default (see defaultAssetsDir)
  int screenWidth = 720;
  int screenHeight = 1280;
  bool headless = true;  // fixed-step clock and deterministic loads
  double fixedStep = 1.0 / 30.0;
  bool render = true;      // make a GPU context and draw each frame
  bool window = false;     // render into a preview window (screen size = window size)
  bool drawScreen = true;  // headless: false when nobody looks at the screen (renders to a file)
};

class Core {
 public:
  explicit Core(CoreOptions options);
  ~Core();
  Core(const Core&) = delete;

  engine::World& world() { return world_; }
  engine::HostBridge& host() { return host_; }
  engine::SceneManager& scenes() { return scenes_; }
  engine::Preferences& preferences() { return preferences_; }
  // Null when rendering is off or no GPU context could be made.
  engine::RenderSystem* render() { return render_.get(); }
  // Headless: frame-driven sound; in a window (not headless) an SDL2 device.
  engine::AudioSystem& audio() { return *audio_; }
  engine::DirectoryAssetSource& assets() { return assets_; }
  // UI pointer events from the touches; typed text for input fields goes to feedText/feedKey.
  engine::EventSystem& ui() { return ui_; }
  // Pan, pinch and rotation recognisers over the same touches; the window sets its dots per inch.
  engine::GestureSystem& gestures() { return gestures_; }
  // The frame's touches: fed by the window, a touch script or the embedding app.
  engine::TouchInput& touches() { return touches_; }
  // The platform's back key: pressed by the window (Backspace outside input fields) or the app.
  engine::BackKey& backKey() { return backKey_; }
  const CoreOptions& options() const { return options_; }

  void step() { world_.step(); }

  // Where scenes and app assets are found when not set: $ORVEL_SCENES / $ORVEL_ASSETS, else
  // share/orvel/scenes and share/orvel/assets of the installed package (or of the build tree,
  // which stages the source scenes/ and the generated content there); empty when none is found.
  static std::filesystem::path defaultScenesDir();
  static std::filesystem::path defaultAssetsDir();

  // Registers every product type and asset loader (idempotent).
  static void registerTypes();

 private:
  CoreOptions options_;
  engine::World world_;
  engine::OperationPump pump_;
  engine::HostBridge host_;
  engine::DirectoryAssetSource assets_;
  engine::SceneManager scenes_;
  engine::Preferences preferences_;
  engine::TouchInput touches_{world_};  // first of the input stage: the frame's touches
  engine::BackKey backKey_{world_};
  engine::EventSystem ui_{world_};  // before the render system: its layout pass runs first
  engine::GestureSystem gestures_{world_};
  std::unique_ptr<engine::RenderSystem> render_;
  std::unique_ptr<engine::AudioSystem> audio_;
  engine::MouseTouchState mouse_;
  void connectWindowInput();
};

}  // namespace orvel
