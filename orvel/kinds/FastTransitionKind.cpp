// A fast-transition theme: the photos cycle through the theme's template to its own song, which
// loops between its start and end; the run is as long as the template's animation.
#include <memory>

#include "engine/media/AudioSource.h"
#include "engine/scene/World.h"
#include "orvel/catalogue/ApplyFastTransition.h"
#include "orvel/catalogue/TransitionLoader.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SettingController.h"

namespace orvel {
namespace {

using Lumo::FastTransition::ApplyFastTransition;
using Lumo::FastTransition::TransitionLoader;

engine::AudioSource* fastTransitionPlayer() {
  TransitionLoader* loader = TransitionLoader::instance;
  return loader ? loader->_FastTransitionAudio.get() : nullptr;
}

class FastTransitionKind final : public KindRules {
 public:
  CompositionKind kind() const override { return CompositionKind::FastTransition; }

  // The theme's own player holds the song: pausing the template song player would leave it
  // playing over the frozen picture.
  void pause(SettingController&) const override {
    if (auto* player = fastTransitionPlayer()) player->pause();
  }
  void resume(SettingController&) const override {
    if (auto* player = fastTransitionPlayer()) {
      if (player->isPaused())
        player->unPause();
      else
        player->play();
    }
  }

  // The run ends with the template's animation: the seek bar holds the picture, and the song,
  // which would loop on, stops with it.
  void everyFrame(SettingController& preview) const override {
    TransitionLoader* loader = TransitionLoader::instance;
    if (preview.isThemeComplate && loader && loader->isSoundPlaying) loader->StopSound();
  }

  void replay(SettingController& preview) const override {
    preview.world()->clock().setTimeScale(1);
    preview.showReplayButtons(false);
    if (TransitionLoader* loader = TransitionLoader::instance) {
      loader->PlaySound();
      loader->restartTemplate();
    }
    if (auto* ec = ExportController::instance) SettingController::startSeekBar(ec->VideoLenght);
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController& ec) const override {
    ApplyFastTransition* builder = ApplyFastTransition::instance;
    if (!builder) {
      assembler.failExport("there is no fast-transition builder in the export scene");
      return;
    }
    builder->TransitionData({ec._FastTransitionUserImages, ec._CurrentFastTransitionBundle,
                             ec._CurrentFastTransitionPrefabname,
                             std::string(aspectCode(ec.CurrentSize)), ec._FastTransitionAudio,
                             ec._FastTransitionAudioStartTime, ec._FastTransitionAudioEndTime,
                             ec.VideoLenght});
  }
};

}  // namespace

std::unique_ptr<KindRules> makeFastTransitionKind() {
  return std::make_unique<FastTransitionKind>();
}

}  // namespace orvel
