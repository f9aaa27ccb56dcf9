// Photo slideshow, grid and drip themes: the theme object runs the photos and ends the run
// itself; the slideshow song player is the kind's player.
#include <memory>

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowExport.h"
#include "orvel/slideshow/SlideshowTheme.h"

namespace orvel {
namespace {

class SlideshowKind final : public KindRules {
 public:
  explicit SlideshowKind(CompositionKind kind) : kind_(kind) {}
  CompositionKind kind() const override { return kind_; }

  void pause(SettingController&) const override {
    if (engine::AudioSource* p = MusicSelectFromSDCard::player()) {
      p->setMute(true);
      p->pause();
    }
  }
  void resume(SettingController&) const override {
    if (engine::AudioSource* p = MusicSelectFromSDCard::player()) {
      p->setMute(false);
      if (p->isPaused())
        p->unPause();
      else
        p->play();
    }
  }

  void replay(SettingController& preview) const override {
    engine::World& world = *preview.world();
    world.clock().setTimeScale(1);
    rebuildSlideshowTheme(world);
    setActive(preview.ReplayButton_MainPreview, false);
    engine::guarded("Slideshow song replay ex: ", [] {
      MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
      if (!music) throw std::runtime_error("no slideshow song player");
      music->PlayAudio();
    });
  }

  // A drip preview ends by the seek bar, which freezes the clock: its song stops with it and
  // starts over with the replay.
  void everyFrame(SettingController& preview) const override {
    if (kind_ != CompositionKind::Drip || !preview.isThemeComplate) return;
    MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
    engine::AudioSource* p = music ? music->MovieMusicSource.get() : nullptr;
    if (!p || !p->isPlaying()) return;
    p->stop();
    p->setMute(false);
    if (ShowToast* state = ShowToast::instance) music->CurrentSoundTime = state->AudiostartTime;
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController&) const override {
    assembleSlideshowExport(assembler);
  }

 private:
  CompositionKind kind_;
};

}  // namespace

std::unique_ptr<KindRules> makeSlideshowKind() {
  return std::make_unique<SlideshowKind>(CompositionKind::Slideshow);
}
std::unique_ptr<KindRules> makeDripKind() {
  return std::make_unique<SlideshowKind>(CompositionKind::Drip);
}

}  // namespace orvel
