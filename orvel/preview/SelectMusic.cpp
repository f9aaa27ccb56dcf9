/*
 * Takes a song from a host message to a watched preview run. GetSelectedMusicPath hands the text
 * to LoadMySound, which checks it, writes the cut into ExportController and the template record,
 * and starts loadRoutine to decode the clip and give it to the player. PlaySound then sets the
 * player and CurrentSoundTime to the same start, and update counts that time up to the cut end.
 * ExportController's startTime, endTime and isStorageSound are the shared state, so they must be
 * set before playback or the watch begins.
 */
#include "orvel/preview/SelectMusic.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/SongCut.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

SelectMusic* SelectMusic::instance = nullptr;

namespace {
// A missing clip counts as 0 seconds, so callers need no null check of their own.
float lengthOf(const std::shared_ptr<engine::AudioClipAsset>& clip) {
  return clip ? static_cast<float>(clip->lengthSeconds()) : 0.0f;
}
void setPanel(bool on) {
  if (auto* s = SettingController::instance)
    if (auto* panel = s->_MyLoadingPanel.get()) panel->setActive(on);
}
}  // namespace

void SelectMusic::reflect(engine::TypeBuilder<SelectMusic>& t) {
  t.field("_myClip", &SelectMusic::_myClip)
      .field("_myClipDefault", &SelectMusic::_myClipDefault)
      .field("_AudioSource", &SelectMusic::_AudioSource);
  t.method("GetSelectedMusicPath", &SelectMusic::GetSelectedMusicPath);
}

void SelectMusic::awake() {
  instance = this;
  _ClipLength = lengthOf(_myClip);
  // The player is stopped before its clip is swapped. It is looked up through songPlayer(), which
  // may be null, so the default clip still reaches ExportController when there is no player.
  resetStep_ = ResetStep(ResetStage::Song, "song", [this] {
    isSoundLoaded = false;
    engine::AudioSource* player = songPlayer();
    if (player) {
      player->stop();
      player->object().setActive(false);
      player->setLoop(false);
    }
    if (ExportController* ec = ExportController::instance) ec->_CurrentAudioClip = _myClipDefault;
    if (player) {
      player->setClip(_myClipDefault);
      // Silent until the next template's song is loaded.
      player->setMute(true);
    }
  });
}

void SelectMusic::onDestroy() {
  // Only the current instance clears the pointer, so an older component destroyed late cannot
  // erase a newer one.
  if (instance == this) instance = nullptr;
}

void SelectMusic::onEnable() {
  // Enabling the object again must not put the start values back over a song loaded since.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  ExportController* ec = ExportController::instance;
  engine::AudioSource* player = _AudioSource.get();
  if (!ec) return;
  ec->startTime = 0;
  ec->endTime = player ? lengthOf(player->clip) : 0;
  if (player) player->setTime(ec->startTime);
  isSoundPlaying = true;
  ec->_CurrentAudioClip = _myClip;
  // The built-in song sets the length only while no device song is in use.
  if (!ec->isStorageSound) ec->TotalVideoLength = lengthOf(_myClip);
  if (!ec->AudioPath.empty()) ec->AudioPath.clear();
}

void SelectMusic::GetSelectedMusicPath(std::string song) {
  setPanel(true);
  if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  hostCall("DisableFooter", {""});
  LoadMySound(song, true);
}

// Every check comes before the first write, so a refused song leaves the previous cut intact. For
// "/a.mp3?10?25" the start is 10, the end 25 and _ClipLength 15 seconds.
void SelectMusic::LoadMySound(const std::string& song, bool playNow) {
  auto parts = engine::split(song, '?');
  if (parts.size() < 3) throw std::invalid_argument("a song is path?start?end, got '" + song + "'");
  auto start = engine::parseDouble(parts[1]);
  auto end = engine::parseDouble(parts[2]);
  if (!start || !end)
    throw std::invalid_argument("song times are not decimal numbers: '" + song + "'");
  if (*start < 0 || *start > engine::limits::kAudioMaxSeconds || *end < 0 ||
      *end > engine::limits::kAudioMaxSeconds)
    throw std::invalid_argument(engine::cat(
        "song times are not 0 to ", engine::limits::kAudioMaxSeconds, " seconds: '", song, "'"));
  ExportController* ec = ExportController::instance;
  if (!ec) throw std::runtime_error("no export state");
  ec->startTime = static_cast<float>(*start);
  ec->endTime = static_cast<float>(*end);
  _ClipLength = ec->endTime - ec->startTime;
  const std::string& path = parts[0];
  std::error_code err;
  engine::log::info(engine::cat(
      "Song ", path, std::filesystem::exists(path, err) ? " exists" : " does not exist"));
  if (auto* state = ShowToast::instance) {
    state->SDCardorDefalt = "1";
    state->AudioPath = path;
  }
  // The record keeps the times as the text that arrived, not as the parsed numbers.
  if (auto* loader = TemplateLoader::instance) {
    UserData copy = loader->_UserData;
    copy.SongPath = parts[0];
    copy.AudioStartTime = parts[1];
    copy.AudioEndTime = parts[2];
    loader->_UserData = copy;
  }
  // Must be set before the routine runs: update watches the cut end only with this flag on, and
  // loadRoutine then leaves TotalVideoLength alone.
  ec->isStorageSound = true;
  // Only the cut is decoded (ExportController::startTime is where the players start).
  startRoutine("loadRoutine", loadRoutine(path, playNow, songCutRange(*start, *end)));
}

// The path is taken by value because the routine outlives LoadMySound, whose own string is gone by
// the time the request finishes.
engine::Routine SelectMusic::loadRoutine(std::string path, bool playNow, engine::AudioRange keep) {
  engine::AudioSource* player = _AudioSource.get();
  if (player) player->pause();
  std::shared_ptr<engine::AudioClipRequest> request =
      engine::AudioClipRequest::get("file://" + path, keep);
  auto wait = engine::request(request);
  co_await wait;
  ExportController* ec = ExportController::instance;
  if (!request->error().empty()) reportLoadFailure("song", path, request->error());
  engine::guarded("EXCEPTION === ", [&] {
    // Thrown before _myClip is replaced, so after a failed load the previous clip stays and
    // nothing below in this block starts playing.
    if (!request->error().empty()) throw std::runtime_error(request->error());
    _myClip = request->clip();
    if (auto* p = _AudioSource.get()) {
      p->setClip(_myClip);
      // The beats follow this song's own bass from the frame its measurement is in.
      if (auto* adder = p->getComponent<AddInSpectrolizer>(); adder && adder->autoGain && ec)
        Spectrolizer::measureGain(_myClip, ec->startTime, ec->endTime);
    }
    if (playNow) {
      // With a background video the replay restarts the preview; otherwise the song and the seek
      // bar start here, the bar with the cut's length, 15 seconds for a cut of 10 to 25.
      if (ec && ec->IsSelectedVideo) {
        if (auto* s = SettingController::instance) s->OnReplayClick();
      } else {
        PlaySound();
        if (auto* bar = SeekbarManager::instance; bar && ec)
          bar->StartSeekBaars(ec->endTime - ec->startTime);
      }
    }
  });
  if (ec) {
    ec->_CurrentAudioClip = _myClip;
    ec->AudioPath = path;
    if (!ec->isStorageSound) ec->TotalVideoLength = lengthOf(_myClip);
    // A new song changes the clip length the photos are stepped over.
    if (ec->_IsMultiTransaction) {
      if (auto* loader = TemplateLoader::instance) loader->RestartTransactionInPrafab();
    }
  }
  isSoundLoaded = true;
  // Closes the panel that GetSelectedMusicPath opened.
  setPanel(false);
  CleanMomory();
}

engine::AudioSource* SelectMusic::songPlayer() {
  return instance ? instance->_AudioSource.get() : nullptr;
}

// The object is switched on first because the reset step leaves it inactive. The mute flag is not
// touched, so a caller that muted the player must unmute it.
void SelectMusic::PlaySound() {
  engine::AudioSource* player = _AudioSource.get();
  ExportController* ec = ExportController::instance;
  float start = ec ? ec->startTime : 0;
  if (player) {
    player->stop();
    player->object().setActive(true);
    player->setTime(start);
    player->play();
  }
  isSoundPlaying = true;
  CurrentSoundTime = start;
}

void SelectMusic::update() {
  ExportController* ec = ExportController::instance;
  if (!isSoundPlaying || !ec || !ec->isStorageSound) return;
  const CompositionKind kind = currentCompositionKind();
  // These two kinds are not ended by the song's cut.
  if (kind == CompositionKind::Slideshow || kind == CompositionKind::Drip) return;
  // A cut of 10 to 25 starts the count at 10 and ends on the first frame that finds it at 25 or
  // more, after 15 seconds of frame time.
  if (CurrentSoundTime >= ec->endTime) {
    engine::log::info("AUDIO STOPED");
    // Cleared so that this branch runs once per PlaySound.
    isSoundPlaying = false;
    if (auto* p = _AudioSource.get()) p->stop();
    // The clock stays frozen until something sets the scale again, as
    // SelectVideo::LoadVideoProcess does for a new video.
    world()->clock().setTimeScale(0);
    if (auto* s = SettingController::instance) s->isThemeComplate = true;
    return;
  }
  CurrentSoundTime += static_cast<float>(world()->clock().deltaTime());
}

}  // namespace orvel
