/*
 * Puts a chosen range of a video file behind the composition and fits its picture to the screen.
 * LoadVideoProcess silences the song, replaces the player object, checks the "path?start?end" text
 * and stores the range in VCR, ExportController and the template record; LoadVideo then opens the
 * file through VCR. With the file open, WaitForPrepareVideo checks the range against the real
 * duration, shares the player's texture and starts prepareRoutine, which picks the sound, applies
 * the scale mode, starts the seek bar and sends the zoom range. A refused range goes to
 * VideoFailed, which ends the load with the song playing instead.
 */
#include "orvel/preview/SelectVideo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/preview/VCR.h"

namespace orvel {

SelectVideo* SelectVideo::instance = nullptr;

void SelectVideo::reflect(engine::TypeBuilder<SelectVideo>& t) {
  t.field("VideoRenderer", &SelectVideo::VideoRenderer)
      .field("_SetOriginal", &SelectVideo::_SetOriginal)
      .field("_SetFitTOScale", &SelectVideo::_SetFitTOScale)
      .field("_SetStretch", &SelectVideo::_SetStretch)
      .field("VideoRendererBack", &SelectVideo::VideoRendererBack)
      .field("_VideoDisplay", &SelectVideo::_VideoDisplay)
      .field("MediaPlayer", &SelectVideo::MediaPlayer);
  t.method("LoadVideoToLyrics", &SelectVideo::LoadVideoToLyrics)
      .method("ClearVideo", &SelectVideo::ClearVideo)
      .method("FitToScreen", &SelectVideo::FitToScreen)
      .method("Fill", &SelectVideo::Fill)
      .method("Stretch", &SelectVideo::Stretch);
}

void SelectVideo::awake() {
  instance = this;
  // A new composition starts without the previous one's player: its picture and sound stop.
  resetStep_ = ResetStep(ResetStage::Templates, "background video", [this] {
    // Stopped first, so that a waiting prepareRoutine cannot resume and set up a picture whose
    // player has just been destroyed.
    stopRoutine("prepareRoutine");
    if (auto* last = LastMediaPlayer.get()) world()->destroy(last);
    LastMediaPlayer = {};
    // Both references point at the source inside the destroyed object, so they are cleared
    // together with it.
    if (VCR* vcr = VCR::instance) {
      vcr->_mediaPlayer = {};
      vcr->_loadingPlayer = {};
    }
    setActive(VideoRenderer, false);
  });
}

void SelectVideo::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SelectVideo::LoadVideoToLyrics(std::string descriptor) {
  LoadVideoProcess(std::move(descriptor), true);
}

namespace {

// A cut position in milliseconds: a finite decimal within the longest range.
std::optional<double> parsePosition(const std::string& text) {
  auto v = engine::parseDouble(text);
  // The finite check is needed beside the bounds: a NaN compares false with both and would pass
  // them. The bound is kept in seconds, hence the factor 1000.
  if (!v || !std::isfinite(*v) || *v < 0 || *v > SelectVideo::kMaxRangeSeconds * 1000)
    return std::nullopt;
  return v;
}

}  // namespace

// The screen and player are set up before the text is checked, so a bad descriptor has to leave
// through VideoFailed, which closes the panel and brings the song back, and not by a plain return.
void SelectVideo::LoadVideoProcess(std::string VideoData, bool isSoundPlayable) {
  ExportController* ec = ExportController::instance;
  TemplateLoader* loader = TemplateLoader::instance;
  SettingController* settings = SettingController::instance;
  // Makes prepareRoutine wait one frame before it goes on.
  isPlayStart = false;
  _isSoundPlayable = isSoundPlayable;
  engine::log::info(engine::cat("Video sound playable: ", isSoundPlayable ? "1" : "0"));
  // A preview that reached its song's end leaves the time scale at 0, and the new run needs a
  // moving clock.
  if (world()->clock().timeScale() == 0) world()->clock().setTimeScale(1);
  hostCall("DisableFooter", {" "});
  if (loader) {
    setActive(loader->_VideoContainer, true);
    setActive(loader->VideoEffectParent, true);
    setActive(loader->_SingleImageContainer, false);
    setActive(loader->_MultipleImageContainer, false);
  }
  // Stays up until prepareRoutine or VideoFailed closes it.
  if (settings) setActive(settings->_MyLoadingPanel, true);
  // Silent during the load; prepareRoutine decides later whether the song or the video is heard.
  if (auto* song = SelectMusic::songPlayer()) {
    song->stop();
    song->setMute(true);
  }
  if (ec) {
    // The composition and video cameras draw the aspect's textures, also for a template without
    // a particle, whose load never pointed them there.
    if (auto* pm = PreviewManager::instance) pm->PreviewLoader(ec->CurrentSize);
    if (loader)
      loader->pointEffectAtVideoTexture(loader->CurrentVideoEffect
                                            ? loader->CurrentVideoEffect.get()
                                            : loader->VideoEffectDefault.get());
  }

  engine::guarded("Video player instance failed: ", [&] {
    // The old player goes before the new one is made, so two never play at once. If the template
    // is missing, the throw leaves LastMediaPlayer empty.
    if (auto* last = LastMediaPlayer.get()) world()->destroy(last);
    LastMediaPlayer = {};
    engine::Object* tmpl = MediaPlayer.get();
    if (!tmpl) throw std::runtime_error("no video player template");
    engine::Object* player = world()->instantiate(*tmpl, nullptr, false);
    player->setActive(true);
    LastMediaPlayer = player;
    if (VCR* vcr = VCR::instance) {
      auto* source = player->getComponent<engine::VideoSource>();
      vcr->_mediaPlayer = source;
      vcr->_loadingPlayer = source;
    }
  });
  CleanMomory();

  // Tells LoadVideo to open the file instead of seeking in one that is already open.
  _VideoNewData = true;
  if (loader) loader->IsDataLoading = true;
  setActive(VideoRenderer, true);
  setActive(VideoRendererBack, true);

  auto parts = engine::split(VideoData, '?');
  const std::string path = parts.empty() ? std::string() : parts[0];
  if (VCR* vcr = VCR::instance) vcr->path = path;  // named by a failure before it is opened
  // Three parts are the least that will do; parts after the third are ignored.
  if (parts.size() < 3) {
    VideoFailed(
        engine::cat("a video is path?videoStartPosition?videoEndPosition, got '", VideoData, "'"));
    return;
  }
  auto start = parsePosition(parts[1]);
  auto end = parsePosition(parts[2]);
  const std::string limit =
      engine::cat(" is not a position of 0 to ", kMaxRangeSeconds * 1000, " milliseconds: '");
  if (!start) return VideoFailed(engine::cat("videoStartPosition", limit, parts[1], "'"));
  if (!end) return VideoFailed(engine::cat("videoEndPosition", limit, parts[2], "'"));
  // An empty or reversed range is refused, so the length worked out below is above zero.
  if (*end <= *start)
    return VideoFailed(engine::cat("videoEndPosition ", parts[2],
                                   " ms is not after videoStartPosition ", parts[1], " ms"));
  // From here the range is accepted. The composition changes kind only now, so a malformed
  // descriptor never marks it as a user video.
  startComposition(CompositionKind::UserVideo);
  if (ec) ec->OriginalVidePath = path;
  if (loader) {
    // The template record now says video, so a reload (an aspect change) loads it again.
    UserData copy = loader->_UserData;
    copy.VideoPath = path;
    copy.videoStartPosition = parts[1];
    copy.videoEndPosition = parts[2];
    copy.IsVideo = "1";
    loader->_UserData = copy;
  }
  if (VCR* vcr = VCR::instance) {
    vcr->videoStartTime = static_cast<float>(*start);
    vcr->videoEndTime = static_cast<float>(*end);
  }
  if (ec) {
    ec->videoStartTime = static_cast<float>(*start);
    ec->videoEndTime = static_cast<float>(*end);
    // Positions are in milliseconds and this length in seconds: 2000 to 7000 gives 5.
    ec->TotalVideoLength = static_cast<float>((*end - *start) / 1000);
  }
  LoadVideo(path);
}

// A new file is opened by VCR. Otherwise the open player is paused, moved back to the range start
// and played, and the preparation runs again directly.
void SelectVideo::LoadVideo(const std::string& path) {
  VCR* vcr = VCR::instance;
  if (!vcr) {
    VideoFailed("there is no video controller");
    return;
  }
  if (_VideoNewData) {
    vcr->getvideopath(path);
  } else {
    ExportController* ec = ExportController::instance;
    vcr->OnPauseButton();
    if (auto* p = vcr->_mediaPlayer.get(); p && ec) p->seek(ec->videoStartTime);
    vcr->OnPlayButton();
    WaitForPrepareVideo();
  }
  // A later call without new data takes the seek path.
  _VideoNewData = false;
}

// The chosen range must lie in the clip: known only once the file is open.
bool SelectVideo::checkRange() {
  ExportController* ec = ExportController::instance;
  VCR* vcr = VCR::instance;
  engine::VideoSource* p = vcr ? vcr->_mediaPlayer.get() : nullptr;
  // With no player or export state there is nothing to compare, and the load goes on.
  if (!ec || !p) return true;
  const double duration = p->durationMs();
  // The end may pass the duration by one frame. At 25 frames a second that is 40 ms, so a clip of
  // 10000 ms accepts an end of 10040 and refuses 10041. An unknown frame rate allows no excess.
  const double frame = p->info().frameRate > 0 ? 1000 / p->info().frameRate : 0;
  if (ec->videoStartTime >= duration) {
    VideoFailed(engine::cat("videoStartPosition ", ec->videoStartTime,
                            " ms is not before the clip's end (", duration, " ms)"));
    return false;
  }
  if (ec->videoEndTime > duration + frame) {
    VideoFailed(engine::cat("videoEndPosition ", ec->videoEndTime, " ms is past the clip's end (",
                            duration, " ms)"));
    return false;
  }
  return true;
}

void SelectVideo::WaitForPrepareVideo() {
  // checkRange has already called VideoFailed when it returns false, so nothing more is reported
  // here.
  if (!checkRange()) return;
  VCR* vcr = VCR::instance;
  engine::VideoSource* p = vcr ? vcr->_mediaPlayer.get() : nullptr;
  // The backdrop and the three mode pictures share one texture, so changing the mode only switches
  // which picture is active. The backdrop's texture is also the one textureSize measures, so it
  // must be set before a mode can be sized.
  if (p)
    for (auto* picture : {&VideoRendererBack, &_SetOriginal, &_SetFitTOScale, &_SetStretch})
      if (auto* raw = picture->get()) raw->texture = p->texture();
  if (auto* loader = TemplateLoader::instance) loader->isImagesOrVideoLoadedComplete = true;
  // Started under a name so that VideoFailed and the reset step can stop it.
  startRoutine("prepareRoutine", prepareRoutine());
}

engine::Routine SelectVideo::prepareRoutine() {
  if (!isPlayStart) co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  SettingController* settings = SettingController::instance;
  TemplateLoader* loader = TemplateLoader::instance;
  if (settings) setActive(settings->_VideoPositionBtnParent, true);
  // Either the device song or the video's own sound is heard. PlaySound does not change the mute
  // set by LoadVideoProcess, so the song is unmuted here explicitly.
  if (ec && ec->isStorageSound) {
    if (auto* song = SelectMusic::songPlayer()) song->play();
    if (auto* music = SelectMusic::instance) music->PlaySound();
    if (auto* song = SelectMusic::songPlayer()) song->setMute(false);
  } else {
    if (auto* song = SelectMusic::songPlayer()) song->setMute(true);
    if (VCR* vcr = VCR::instance) vcr->OnMuteChange();
  }
  // Comes before DelayVideoPlay, which reads the size that Fit mode gives to _SetOriginal.
  applyStoredMode();
  if (settings) {
    setActive(settings->ReplayButton_MainPreview, false);
    setActive(settings->_MyLoadingPanel, false);
  }
  if (loader) {
    loader->showLoadingPanels(false);
    loader->IsDataLoading = false;
  }
  if (auto* bar = SeekbarManager::instance; bar && ec) bar->StartSeekBaars(ec->TotalVideoLength);
  // A preview that had already ended is replayed, so the new video does not stay in the finished
  // state.
  if (settings && settings->isThemeComplate) settings->OnReplayClick();
  DelayVideoPlay();
}

// The mode lives in ExportController by name, where applyMode writes it, so the next video keeps
// the last choice until ClearVideo puts Fit back.
void SelectVideo::applyStoredMode() {
  ExportController* ec = ExportController::instance;
  VideoScaleMode mode = videoScaleModeFromName(ec ? ec->_ScaleMode : std::string());
  applyMode(mode);
  if (mode == VideoScaleMode::Fit)
    if (auto* s = SettingController::instance) setActive(s->_FitToScreenbtn, true);
}

// The three methods ignore their text argument and differ only in the mode they pass on.
void SelectVideo::FitToScreen(std::string) { applyMode(VideoScaleMode::Fit); }
void SelectVideo::Fill(std::string) { applyMode(VideoScaleMode::Fill); }
void SelectVideo::Stretch(std::string) { applyMode(VideoScaleMode::Stretch); }

// On false, W and H are left as they were. Sides of zero are refused because applyMode divides by
// both.
bool SelectVideo::textureSize(float& W, float& H) const {
  engine::UiRawImage* back = VideoRendererBack.get();
  if (!back || !back->texture || back->texture->width() <= 0 || back->texture->height() <= 0)
    return false;
  W = static_cast<float>(back->texture->width());
  H = static_cast<float>(back->texture->height());
  return true;
}

// Works in two parts: the choice of picture, the stored name and the surface mode are set at once,
// while sizes wait for a known texture.
void SelectVideo::applyMode(VideoScaleMode mode) {
  ExportController* ec = ExportController::instance;
  float W = 0, H = 0;
  const bool known = textureSize(W, H);
  // Exactly one of the three pictures is active after these calls.
  setActive(_SetOriginal, mode == VideoScaleMode::Fit);
  setActive(_SetFitTOScale, mode == VideoScaleMode::Fill);
  setActive(_SetStretch, mode == VideoScaleMode::Stretch);
  if (ec) ec->_ScaleMode = std::string(videoScaleModeName(mode));
  if (engine::Object* display = _VideoDisplay.get())
    if (auto* surface = display->getComponent<engine::VideoSurface>())
      surface->setMode(mode == VideoScaleMode::Fit    ? engine::VideoScaleMode::Fit
                       : mode == VideoScaleMode::Fill ? engine::VideoScaleMode::FillAndCrop
                                                      : engine::VideoScaleMode::Stretch);
  if (!known) {
    // Before the first picture there is nothing to size: the mode is kept and applied then.
    engine::log::info(engine::cat("Video mode ", videoScaleModeName(mode), " before a picture"));
    return;
  }
  _VideoWidth = W;
  _VideoHeight = H;
  if (mode == VideoScaleMode::Fit) {
    // The width at a height of 720 and the height at a width of 720. A texture of 1920 by 1080
    // gives 1280 and 405.
    _RendererWith = W * 720 / H;
    _RendererHeight = H * 720 / W;
  } else if (mode == VideoScaleMode::Fill) {
    _RendererHeight = 720;
  }
  // The backdrop keeps the texture's own size and is enlarged by the even scale k below, so its
  // proportions hold.
  if (auto* back = VideoRendererBack.get()) back->transform().setRectSize({W, H});
  VideoPictureSizes sizes = videoPictureSizes(W, H, currentAspect(), mode);
  engine::Ref<engine::UiRawImage>& picture = mode == VideoScaleMode::Fit    ? _SetOriginal
                                             : mode == VideoScaleMode::Fill ? _SetFitTOScale
                                                                            : _SetStretch;
  // When no picture size is given, the rectangle keeps the size it had.
  if (auto* raw = picture.get(); raw && sizes.picture) raw->transform().setRectSize(*sizes.picture);
  const float k = sizes.backdropScale;
  if (auto* back = VideoRendererBack.get()) back->transform().setLocalScale({k, k, k});
  // The sizes just applied are copied to ExportController so that its record matches the screen;
  // the picture size is replaced only when there is one to record.
  if (ec) {
    ec->_VideoRendererBackHeightWight = {W, H};
    if (sizes.recorded) ec->_VideoRendererHeightWight = *sizes.recorded;
    ec->_VideoRendererBackScale = {k, k, k};
  }
  if (mode == VideoScaleMode::Stretch)
    if (auto* loader = TemplateLoader::instance) loader->isImagesOrVideoLoadedComplete = true;
}

// Neither waits nor plays. It works out the zoom limits from the Fit picture and the canvas,
// stores them in the settings and sends them to the host.
void SelectVideo::DelayVideoPlay() {
  SettingController* settings = SettingController::instance;
  ExportController* ec = ExportController::instance;
  engine::UiRawImage* original = _SetOriginal.get();
  engine::Vec2 O = original ? original->transform().rectSize() : engine::Vec2{};
  // Used when there is no layout or canvas to measure.
  engine::Vec2 C{720, 1280};
  if (SetResolution* layout = SetResolution::instance)
    if (auto* canvas = layout->_ThemeCanvas.get()) C = canvas->transform().rectSize();
  if (settings) {
    settings->RawImageWidth = O.x;
    settings->RawImageHeight = O.y;
  }
  if (ec) {
    ec->RawImageWidth = O.x;
    ec->RawImageHeight = O.y;
  }
  // The limits in force go in with the new sizes; without settings a default range is passed.
  VideoZoomRange previous;
  if (settings) previous = {settings->MinZoom, settings->MaxZoom, settings->ZoomDependencyOnWidth};
  VideoZoomRange r = videoZoomRange(O, C, previous);
  if (settings) {
    settings->MinZoom = r.minZoom;
    settings->MaxZoom = r.maxZoom;
    settings->ZoomDependencyOnWidth = r.byWidth;
  }
  // The minimum goes first, then the maximum, both as text.
  hostCall("VideoZoomSliderValue", {engine::cat(r.minZoom), engine::cat(r.maxZoom)});
  if (auto* loader = TemplateLoader::instance) loader->EnableFooter();
  CleanMomory();
}

// With a device song the shorter of the video range and the song cut counts: a 12 second range
// with a cut of 10 to 25 gives 12, and with a cut of 10 to 18 gives 8. A cut that ends before it
// starts gives 0.
float SelectVideo::recordedSeconds() {
  ExportController* ec = ExportController::instance;
  if (!ec) return 0;
  if (!ec->isStorageSound) return ec->TotalVideoLength;
  return std::max(0.0f, std::min(ec->TotalVideoLength, ec->endTime - ec->startTime));
}

void SelectVideo::ClearVideo(std::string) {
  if (ExportController* ec = ExportController::instance) {
    ec->OriginalVidePath.clear();
    // Goes back to the template only from a video, so another kind of composition is not
    // disturbed.
    if (ec->IsSelectedVideo) startComposition(CompositionKind::Template);
    ec->_ScaleMode = std::string(videoScaleModeName(VideoScaleMode::Fit));
  }
  // Hides the pictures but leaves the player object alone; VideoFailed closes its source before
  // calling this.
  setActive(VideoRenderer, false);
  setActive(VideoRendererBack, false);
  if (SettingController* s = SettingController::instance) {
    setActive(s->_VideoPositionBtnParent, false);
    setActive(s->_FitToScreenbtn, false);
    setActive(s->_Fillbtn, false);
    setActive(s->_Stretchbtn, false);
  }
}

void SelectVideo::VideoFailed(const std::string& why) {
  ExportController* ec = ExportController::instance;
  TemplateLoader* loader = TemplateLoader::instance;
  // Copied before ClearVideo empties OriginalVidePath. VCR's path stands in when no video has been
  // accepted yet.
  const std::string path = ec && !ec->OriginalVidePath.empty()
                               ? ec->OriginalVidePath
                               : (VCR::instance ? VCR::instance->path : std::string());
  reportLoadFailure("video", path, why);
  // A waiting preparation must not resume and show a picture for a failed video.
  stopRoutine("prepareRoutine");
  // The source is closed but its object is kept; the next load or the reset step destroys it.
  if (auto* last = LastMediaPlayer.get()) {
    if (auto* p = last->getComponent<engine::VideoSource>()) p->close();
  }
  ClearVideo("");
  // The load ends as a finished one would: panels closed, the footer back, the template's song
  // playing, so neither the host nor the particle step waits for a picture that will not come.
  if (SettingController* s = SettingController::instance) setActive(s->_MyLoadingPanel, false);
  if (loader) {
    loader->showLoadingPanels(false);
    loader->IsDataLoading = false;
  }
  hostCall("EnableFooter", {""});
  // Undoes the mute from LoadVideoProcess, which PlaySound would leave on.
  if (auto* song = SelectMusic::songPlayer()) song->setMute(false);
  if (auto* music = SelectMusic::instance) music->PlaySound();
  // The bar now counts the song's cut, since there is no video range to follow.
  if (auto* bar = SeekbarManager::instance; bar && ec)
    bar->StartSeekBaars(ec->endTime - ec->startTime);
  if (loader) loader->isImagesOrVideoLoadedComplete = true;
}

}  // namespace orvel
