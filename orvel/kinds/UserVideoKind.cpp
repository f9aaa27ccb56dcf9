// A template over a range of the user's own video: only the song pauses; the video keeps its
// own sound unless a song was picked.
#include <memory>

#include "engine/core/Log.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/media/SelectMusic.h"
#include "orvel/preview/SettingController.h"

namespace orvel {
namespace {

class UserVideoKind final : public KindRules {
 public:
  CompositionKind kind() const override { return CompositionKind::UserVideo; }

  void pause(SettingController&) const override {
    engine::log::error("Background video is not available in this build: only the song pauses");
    if (auto* player = SelectMusic::songPlayer()) player->pause();
  }

  void resume(SettingController& preview) const override {
    engine::log::error("Background video is not available in this build: only the song resumes");
    preview.resumeSong();
  }

  void everyFrame(SettingController& preview) const override {
    if (!preview.isThemeComplate) return;
    // The background video itself belongs to the video loader, which this build does not have.
    setActive(preview.ReplayButton_MainPreview, true);
    if (SettingController::songIsDeviceFile())
      if (auto* p = SelectMusic::songPlayer()) p->stop();
    preview.world()->clock().setTimeScale(0);
  }

  void replay(SettingController& preview) const override {
    preview.world()->clock().setTimeScale(1);
    ExportController* ec = ExportController::instance;
    engine::log::error(
        "Background video is not available in this build: the video does not restart");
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
