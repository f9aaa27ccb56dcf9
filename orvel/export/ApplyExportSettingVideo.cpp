// The export assembler's user video: its effect, its player, its range and its placement mode.
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/detail/AssemblerParts.h"

#include <cmath>
#include <stdexcept>
#include "engine/audio/AudioClip.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSource.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/VideoEffectTarget.h"
#include "orvel/media/VideoSizing.h"

namespace Lumo {

using orvel::ExportController;
using orvel::ShowToast;

// ---- Video branch ----

void ApplyExportSetting::videoBranch(ExportController& ec) {
  IsParticleInstantiated = false;
  IsFilterOrTransitionGenerated = false;
  IsSoundLoaded = false;
  orvel::setActive(VideoEffectParent, true);
  if (ec.VideoEffect) {
    orvel::setActive(DefaultVideoEffct, false);
    GenerateVideoEffect(ec.VideoEffect);
  } else {
    pointAtVideoTexture(DefaultVideoEffct.get());
  }
  orvel::setActive(_VideoParent, true);
  orvel::setActive(_VideoRenderer, true);
  orvel::setActive(_VideoRendererBack, true);
  if (auto* back = _VideoRendererBack.get()) {
    back->transform().setRectSize(ec._VideoRendererBackHeightWight);
    back->transform().setLocalScale(ec._VideoRendererBackScale);
  }
  if (ec.isStorageSound) {
    LoadVideo(ec.OriginalVidePath);
  } else {
    if (auto* player = _Audio.get()) {
      // Silence in the song's place for the whole range and a second longer, so that the song
      // timer, not the clip's end, stops it: the video's own sound comes from its second player.
      const int rate = engine::AudioClipAsset::decodeRate();
      const auto frames = static_cast<std::size_t>((ec.TotalVideoLength + 1) * rate);
      player->setClip(std::make_shared<engine::AudioClipAsset>(
          engine::AudioClip::create("VideoSound", 2, rate, std::vector<float>(frames * 2))));
    }
    startRoutine("PlayVideo", PlayVideo(ec.OriginalVidePath));
  }
  showVideoMode(ec);
}

// The picture of the mode chosen in the preview, at the size the preview gave it; the fitted one
// also takes the zoom and the touch view's placement (applyVideoPosition, with the texts).
void ApplyExportSetting::showVideoMode(ExportController& ec) {
  const orvel::VideoScaleMode mode = orvel::videoScaleModeFromName(ec._ScaleMode);
  orvel::setActive(_SetOriginal, mode == orvel::VideoScaleMode::Fit);
  orvel::setActive(_SetFitTOScale, mode == orvel::VideoScaleMode::Fill);
  orvel::setActive(_SetStretch, mode == orvel::VideoScaleMode::Stretch);
  if (mode == orvel::VideoScaleMode::Fit) {
    if (auto* original = _SetOriginal.get())
      original->transform().setRectSize({ec.RawImageWidth, ec.RawImageHeight});
    return;
  }
  engine::UiRawImage* picture =
      mode == orvel::VideoScaleMode::Fill ? _SetFitTOScale.get() : _SetStretch.get();
  if (picture) picture->transform().setRectSize(ec._VideoRendererHeightWight);
}

void ApplyExportSetting::pointAtVideoTexture(engine::Object* effect) {
  if (ExportController* ec = ExportController::instance) orvel::pointVideoEffect(effect, *ec);
}

void ApplyExportSetting::GenerateVideoEffect(std::shared_ptr<engine::TemplateObject> VideoEffect) {
  const engine::Object* root = rootOf(VideoEffect);
  if (!root) {
    engine::log::error("The video effect template is empty");
    return;
  }
  orvel::PlacementRequest how;
  how.parent = VideoEffectParent.get();
  if (engine::Object* effect = orvel::placeInstance(*world(), *root, how, {}))
    pointAtVideoTexture(effect);
}

void ApplyExportSetting::LoadVideo(std::string path) {
  ExportController* ec = ExportController::instance;
  engine::guarded("Video package player failed: ", [&] {
    engine::Object* vcr = VCR.get();
    engine::VideoSource* player = vcr ? vcr->getComponent<engine::VideoSource>() : nullptr;
    if (!player) throw std::runtime_error("no video player on VCR");
    if (videoHandler_ == 0) {
      videoHandler_ = player->addEventHandler(
          [this](engine::VideoSource& source, engine::VideoEventType type, const std::string&) {
            if (type == engine::VideoEventType::FirstFrameReady) onVideoFirstFrame(source);
          });
    }
    // Its picture only: the sound is the song, or the second player's when the video keeps it.
    // It holds the range's first picture until the recording starts it (StartCapturing).
    player->setMuted(true);
    player->open(path, false);
    if (ec) player->seek(ec->videoStartTime);
  });
}

void ApplyExportSetting::onVideoFirstFrame(engine::VideoSource& source) {
  for (engine::Ref<engine::UiRawImage>* surface :
       {&_VideoRendererBack, &_SetFitTOScale, &_SetOriginal, &_SetStretch})
    if (auto* raw = surface->get()) raw->texture = source.texture();
  ExportController* ec = ExportController::instance;
  if (ec && ec->IsExport && !firstFrameSeen_) {
    firstFrameSeen_ = true;
    LoadLumoMusic();
  }
}

engine::Routine ApplyExportSetting::PlayVideo(std::string filePath) {
  engine::VideoSource* player = _videoPlayer.get();
  if (auto* song = _Audio.get()) song->setMute(true);
  bool opened = player && engine::guarded("Video player failed: ", [&] {
                  player->autoPlay = false;
                  player->open(filePath, false);
                });
  _retryCount = 0;
  while (opened && !player->isReady() && !player->hasFailed()) {
    co_await engine::seconds(0.5);
    _retryCount += 1;
    if (_retryCount >= _maximumRetries) break;
  }
  while (opened && player->isPlaying()) co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  LoadVideo(ec ? ec->OriginalVidePath : filePath);
  if (opened) {
    // Its sound starts with the recording, from the range's start, as the picture does.
    engine::guarded("Video player failed: ", [&] {
      player->setMuted(false);
      if (ec) player->seek(ec->videoStartTime);
    });
  }
  IsSoundLoaded = true;
}

// Both players start the range together with the recording: the picture (VCR's) and, for a
// video that keeps its own sound, the second player whose voice the recording takes.
void ApplyExportSetting::startVideoRange(ExportController& ec) {
  engine::Object* vcr = VCR.get();
  for (engine::VideoSource* player : {vcr ? vcr->getComponent<engine::VideoSource>() : nullptr,
                                      ec.isStorageSound ? nullptr : _videoPlayer.get()}) {
    if (!player) continue;
    engine::guarded("Video player failed: ", [&] {
      // Held on the range's first picture since it opened: this frame records that picture and
      // the next one the picture after it. A seek here would show the first picture twice.
      if (std::abs(player->currentTimeMs() - ec.videoStartTime) > 0.5)
        player->seek(ec.videoStartTime);
      player->play();
    });
  }
}

}  // namespace Lumo
