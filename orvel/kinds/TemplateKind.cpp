// A template over the user's photos: a particle template with a single-image (filter) or a
// multiple-image (transition) template, timed by the song's cut.
#include <memory>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionClock.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {
namespace {

class TemplateKind final : public KindRules {
 public:
  CompositionKind kind() const override { return CompositionKind::Template; }

  void pause(SettingController& preview) const override { preview.pauseSong(); }
  void resume(SettingController& preview) const override { preview.resumeSong(); }

  // The preview runs exactly while its song plays and freezes on its last frame when the song
  // stops; while the template loads, the clock runs.
  void everyFrame(SettingController& preview) const override {
    auto& clock = preview.world()->clock();
    TemplateLoader* loader = TemplateLoader::instance;
    if (loader && loader->IsDataLoading) {
      clock.setTimeScale(1);
      return;
    }
    engine::AudioSource* player = SelectMusic::songPlayer();
    const bool playing = player && player->isPlaying();
    preview.showReplayButtons(!playing);
    clock.setTimeScale(playing ? 1 : 0);
    preview._IsPaused = !playing;
  }

  void replay(SettingController& preview) const override {
    preview.world()->clock().setTimeScale(1);
    ExportController* ec = ExportController::instance;
    TemplateLoader* loader = TemplateLoader::instance;
    if (auto* music = SelectMusic::instance) music->PlaySound();
    // From its start: the particles too, as the export records them from the cut start.
    restartParticles(preview._CurrentParticle.get());
    if (loader) {
      restartParticles(loader->CurrentSingleImageTemplate.get());
      restartParticles(loader->CurrentMultipleImageTemplate.get());
    }
    if (ec && ec->_IsMultiTransaction) {
      if (loader)
        engine::guarded("Photo stepping restart failed: ",
                        [&] { loader->RestartTransactionInPrafab(); });
    } else if (engine::Object* single =
                   loader ? loader->CurrentSingleImageTemplate.get() : nullptr) {
      engine::guarded("Single-image template replay failed: ", [&] {
        auto* data = single->getComponent<FilterData>();
        auto* animator = data ? dynamic_cast<engine::Animator*>(data->_MyAnimator.get()) : nullptr;
        if (!animator) throw std::runtime_error("the template has no animator");
        animator->play("0");
      });
    }
    if (ec) SettingController::startSeekBar(ec->endTime - ec->startTime);
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController&) const override {
    assembler.LoadLumoMusic();
  }
};

}  // namespace

std::unique_ptr<KindRules> makeTemplateKind() { return std::make_unique<TemplateKind>(); }

}  // namespace orvel
