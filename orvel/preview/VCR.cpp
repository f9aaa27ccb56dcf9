/*
 * Opening a path moves the event handlers from the players heard before to the current ones, and
 * from then on the player's events drive the rest: a start sets the mute state, the first frame
 * triggers the seek to the chosen start, an error goes to SelectVideo. The handlers capture this
 * component, so they have to be removed before it is destroyed. Selection, start time and sound
 * choice are read from ExportController at the moment of each call.
 */
#include "orvel/preview/VCR.h"

#include <filesystem>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/VideoSource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/preview/SelectVideo.h"

namespace orvel {

VCR* VCR::instance = nullptr;

void VCR::reflect(engine::TypeBuilder<VCR>& t) {
  t.field("_mediaPlayer", &VCR::_mediaPlayer)
      .field("_loadingPlayer", &VCR::_loadingPlayer)
      .field("_AutoStartToggle", &VCR::_AutoStartToggle);
  t.method("OnPlayButton", &VCR::OnPlayButton)
      .method("OnPauseButton", &VCR::OnPauseButton)
      .method("OnMuteChange", &VCR::OnMuteChange)
      .method("OnVideoSeekSlider", &VCR::OnVideoSeekSlider);
}

void VCR::awake() { instance = this; }

void VCR::onDestroy() {
  removeListeners();
  if (instance == this) instance = nullptr;
}

// Works from listened_ and not from the public references, because _mediaPlayer may already point
// at a new player while the handler ids belong to the old one. An id of 0 means nothing is
// registered, so a second call does nothing.
void VCR::removeListeners() {
  for (int i = 0; i < 2; ++i) {
    if (auto* p = listened_[i].get(); p && handlers_[i]) p->removeEventHandler(handlers_[i]);
    listened_[i] = {};
    handlers_[i] = 0;
  }
}

void VCR::getvideopath(std::string vidPath) {
  removeListeners();
  path = vidPath;
  engine::VideoSource* players[2] = {_mediaPlayer.get(), _loadingPlayer.get()};
  // When both references name the same player, one registration is kept; two would run
  // OnVideoEvent twice for one event.
  if (players[1] == players[0]) players[1] = nullptr;
  for (int i = 0; i < 2; ++i) {
    if (!players[i]) continue;
    listened_[i] = players[i];
    handlers_[i] = players[i]->addEventHandler(
        [this](engine::VideoSource& source, engine::VideoEventType type, const std::string& error) {
          OnVideoEvent(source, type, error);
        });
  }
  engine::VideoSource* player = players[0];
  if (!player) {
    engine::log::error("VCR: no video player to open " + vidPath);
    return;
  }
  _AutoStartToggle = player->autoPlay;
  if (vidPath.empty()) {
    player->close();
    return;
  }
  std::error_code err;
  std::filesystem::path absolute = std::filesystem::absolute(vidPath, err);
  // If the absolute path cannot be formed, the path is opened as it was given.
  player->open(err ? vidPath : absolute.string(), _AutoStartToggle);
}

void VCR::OnPlayButton() {
  if (auto* p = _mediaPlayer.get()) p->play();
}

void VCR::OnPauseButton() {
  if (auto* p = _mediaPlayer.get()) p->pause();
}

void VCR::OnMuteChange() {
  engine::VideoSource* p = _mediaPlayer.get();
  if (!p) return;
  ExportController* ec = ExportController::instance;
  const bool preview = world() && world()->activeScene().name() == "_PreviewScreen";
  // The value is the mute flag, not the sound flag: in _PreviewScreen a true isStorageSound mutes
  // the video, while false or a missing ExportController leaves it unmuted.
  p->setMuted(preview ? (ec && ec->isStorageSound) : true);
}

void VCR::OnVideoSeekSlider() {
  ExportController* ec = ExportController::instance;
  engine::VideoSource* p = _mediaPlayer.get();
  if (!p || !ec || !ec->IsSelectedVideo) return;
  p->seek(ec->videoStartTime);
  p->play();
}

void VCR::OnVideoEvent(engine::VideoSource& player, engine::VideoEventType event,
                       const std::string& error) {
  switch (event) {
    case engine::VideoEventType::Started:
      OnMuteChange();
      break;
    case engine::VideoEventType::FirstFrameReady: {
      // Only the current player's first picture counts: a replaced one may still report.
      if (&player != _mediaPlayer.get()) return;
      ExportController* ec = ExportController::instance;
      if (!(ec && ec->IsExport)) {
        if (SelectVideo* video = SelectVideo::instance) video->WaitForPrepareVideo();
      }
      // Runs during an export too; only the call to SelectVideo is left out there.
      OnVideoSeekSlider();
      break;
    }
    case engine::VideoEventType::Error:
      if (&player != _mediaPlayer.get()) return;
      if (SelectVideo* video = SelectVideo::instance) video->VideoFailed(error);
      break;
    case engine::VideoEventType::ReadyToPlay:
    case engine::VideoEventType::FinishedPlaying:
      engine::log::info(engine::cat("Video event ", engine::videoEventName(event)));
      break;
  }
}

}  // namespace orvel
