// A fast-transition theme: the photos step to the theme's own timer over a looping song.
#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SettingController.h"

namespace orvel {
namespace {

class FastTransitionKind final : public KindRules {
 public:
  CompositionKind kind() const override { return CompositionKind::FastTransition; }

  void pause(SettingController& preview) const override { preview.pauseSong(); }
  void resume(SettingController& preview) const override { preview.resumeSong(); }

  void replay(SettingController& preview) const override {
    preview.world()->clock().setTimeScale(1);
    preview.showReplayButtons(false);
    engine::log::error(
        "Fast transitions are not available in this build: their song and template do not "
        "restart");
    if (auto* ec = ExportController::instance) SettingController::startSeekBar(ec->VideoLenght);
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController&) const override {
    // The fast-transition builder is not part of this build: the export cannot go on.
    engine::log::error("Fast transitions are not available in this build");
    assembler.failExport("fast transitions are not available");
  }
};

}  // namespace

std::unique_ptr<KindRules> makeFastTransitionKind() {
  return std::make_unique<FastTransitionKind>();
}

}  // namespace orvel
