// A template over a range of the user's own video: the video and the song pause, resume and
// start over together; the video keeps its own sound unless a song was picked.
#include <memory>

#include "engine/media/AudioSource.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/VCR.h"

namespace orvel {
namespace {

class UserVideoKind final : public KindRules {
 public:
  CompositionKind kind() const override { return CompositionKind::UserVideo; }

  // The video's picture follows the clock, but its sound runs on samples: it is paused by hand.
  void pause(SettingController&) const override {
    if (VCR* vcr = VCR::instance) vcr->OnPauseButton();
    if (auto* player = SelectMusic::songPlayer()) player->pause();
  }

  void resume(SettingController& preview) const override {
    if (VCR* vcr = VCR::instance) vcr->OnPlayButton();
    preview.resumeSong();
  }

  void everyFrame(SettingController& preview) const override {
    if (!preview.isThemeComplate) return;
    setActive(preview.ReplayButton_MainPreview, true);
    if (VCR* vcr = VCR::instance) vcr->OnPauseButton();
    if (SettingController::songIsDeviceFile())
      if (auto* p = SelectMusic::songPlayer()) p->stop();
    preview.world()->clock().setTimeScale(0);
  }

  void replay(SettingController& preview) const override {
    preview.world()->clock().setTimeScale(1);
    ExportController* ec = ExportController::instance;
    if (SelectVideo* video = SelectVideo::instance) video->isPlayStart = true;
    if (VCR* vcr = VCR::instance) {
      vcr->OnVideoSeekSlider();
      vcr->OnMuteChange();
    }
    if (SettingController::songIsDeviceFile()) {
      if (auto* music = SelectMusic::instance) music->PlaySound();
      if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
    } else if (auto* p = SelectMusic::songPlayer()) {
      p->setMute(true);  // the video's own sound plays
    }
    if (ec) SettingController::startSeekBar(ec->TotalVideoLength);
    setActive(preview.ReplayButton_MainPreview, false);
  }

  void assembleExport(Lumo::ApplyExportSetting& assembler, ExportController& state) const override {
    assembler.videoBranch(state);
  }
};

}  // namespace

std::unique_ptr<KindRules> makeUserVideoKind() { return std::make_unique<UserVideoKind>(); }

}  // namespace orvel
