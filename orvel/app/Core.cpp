#include "orvel/app/Core.h"

#include <cstdlib>

#include "engine/anim/AnimTypes.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Log.h"
#include "engine/core/ModulePath.h"
#include "engine/core/TempFile.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/effects/EffectsTypes.h"
#include "engine/gestures/GestureTypes.h"
#include "engine/media/MediaLibraries.h"
#include "engine/media/MediaTypes.h"
#include "engine/particles/ParticleTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/textrender/TextRenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "orvel/app/AppTypes.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/catalogue/CatalogueTypes.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/editor/EditorTypes.h"
#include "orvel/export/ExportTypes.h"
#include "orvel/kinds/KindTable.h"
#include "orvel/preview/BeatApplier.h"
#include "orvel/preview/PreviewTypes.h"
#include "orvel/slideshow/SlideshowTypes.h"

namespace orvel {

namespace {
// $NAME when set, else share/orvel/<folder> beside the module this code was linked into (the
// installed library, or a program of the build tree, whose root stages the same layout).
std::filesystem::path envOrShared(const char* name, const char* folder) {
  const char* v = std::getenv(name);
  if (v && *v) return v;
  static const int anchor = 0;
  return engine::findShareFolder(&anchor, std::string("orvel/") + folder);
}

CoreOptions withDefaults(CoreOptions o) {
  if (o.scenesDir.empty()) o.scenesDir = Core::defaultScenesDir();
  if (o.assetsDir.empty()) o.assetsDir = Core::defaultAssetsDir();
  if (o.dataDir.empty()) o.dataDir = std::filesystem::temp_directory_path() / "orvel-data";
  std::filesystem::create_directories(o.dataDir);
  Core::registerTypes();
  // The encoders' statistics and FFmpeg's notes belong to the platform log and its level, not to
  // the host's standard error.
  engine::routeMediaLog();
  return o;
}
}  // namespace

std::filesystem::path Core::defaultScenesDir() { return envOrShared("ORVEL_SCENES", "scenes"); }

std::filesystem::path Core::defaultAssetsDir() { return envOrShared("ORVEL_ASSETS", "assets"); }

void Core::registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::registerDocumentAssetLoaders();
  engine::registerBundleAssetLoaders();
  engine::registerRenderTypes();
  engine::registerUiTypes();
  engine::registerMediaTypes();
  engine::registerAnimTypes();
  engine::registerParticleTypes();
  engine::registerEffectsTypes();
  engine::registerTextRenderTypes();
  engine::registerGestureTypes();
  registerAppTypes();
  registerCoreTypes();
  registerAudioTypes();
  registerBeatsTypes();
  registerPreviewTypes();
  registerExportTypes();
  registerSlideshowTypes();
  registerCatalogueTypes();
  registerCompositionKinds();
  registerEditorTypes();
}

Core::Core(CoreOptions options)
    : options_(withDefaults(std::move(options))),
      pump_(world_, options_.headless),
      host_(world_),
      assets_(options_.assetsDir),
      scenes_(world_, options_.scenesDir, &assets_),
      preferences_(options_.dataDir / "preferences.json") {
  world_.clock().setMode(options_.headless ? engine::Clock::Mode::FixedStep
                                           : engine::Clock::Mode::RealTime);
  if (options_.render) {
    // Without a GPU the core still runs (loads, host messages, audio); it just draws nothing.
    try {
      render_ = std::make_unique<engine::RenderSystem>(
          world_, engine::RenderSettings{.screenWidth = options_.screenWidth,
                                         .screenHeight = options_.screenHeight,
                                         .window = options_.window,
                                         .drawScreen = options_.drawScreen});
    } catch (const std::exception& e) {
      engine::log::warning(engine::cat("rendering is off: ", e.what()));
    }
  }
  world_.clock().setFixedStep(options_.fixedStep);
  if (render_ && render_->windowed()) connectWindowInput();
  audio_ = std::make_unique<engine::AudioSystem>(
      world_, engine::AudioSystemOptions{.device = !options_.headless});
  engine::Preferences::setCurrent(&preferences_);
  // A process killed while recording leaves its temporary files in the data folder; they are
  // ours by their name, and a writer that is gone will never finish them.
  if (int swept = engine::sweepStaleTemporaries(options_.dataDir,
                                                std::filesystem::file_time_type::clock::now()))
    engine::log::info(
        engine::cat("Removed ", swept, " unfinished files left in ", options_.dataDir.string()));
}

void Core::connectWindowInput() {
  using In = engine::RenderSystem::WindowInput;
  render_->setWindowInputHandler([this](const In& in) {
    switch (in.kind) {
      case In::Kind::Mouse: {
        engine::MouseInput m{in.position,
                             in.buttonDown,
                             in.pinchKey,
                             in.rotateKey,
                             {render_->screenWidth() * 0.5f, render_->screenHeight() * 0.5f}};
        engine::MouseTouchStep step = engine::mouseTouches(mouse_, m);
        mouse_ = step.state;
        for (const engine::Touch& t : step.touches) touches_.feed(t.id, t.phase, t.position);
        return true;
      }
      case In::Kind::Text:
        if (!ui_.wantsTextInput()) return false;
        ui_.feedText(in.text);
        return true;
      case In::Kind::Key: {
        if (!ui_.wantsTextInput()) {
          // Outside input fields Backspace is the platform's back key.
          if (in.key != In::Key::Backspace) return false;
          backKey_.press();
          return true;
        }
        if (in.key == In::Key::Other) return false;
        static constexpr engine::TextKey keys[] = {
            engine::TextKey::Backspace, engine::TextKey::Delete, engine::TextKey::Left,
            engine::TextKey::Right,     engine::TextKey::Home,   engine::TextKey::End,
            engine::TextKey::Enter,     engine::TextKey::Escape};
        ui_.feedKey(keys[static_cast<int>(in.key)]);
        return true;
      }
    }
    return false;
  });
}

Core::~Core() {
  // Scene objects may still reach the services during their destroy calls.
  world_.switchScene(std::make_unique<engine::Scene>(""));
  if (engine::Preferences::current() == &preferences_) engine::Preferences::setCurrent(nullptr);
}

}  // namespace orvel
