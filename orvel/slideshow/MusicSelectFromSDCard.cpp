/*
 * Loads and plays the slideshow's song and loops it within its range. A theme's song comes through
 * LoadMovieMusic and loadRoutine, which take the whole clip as the range and raise isSoundLoaded
 * for the slideshow loader waiting on it. A song picked by the user comes through
 * GetSelectedMusicPath and changeRoutine, which keep the picked range and rebuild the theme. Path,
 * range and clip are shared with the rest of the preview through ShowToast, and update reads the
 * range's end from there in each frame.
 */
#include "orvel/slideshow/MusicSelectFromSDCard.h"

#include <filesystem>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/SlideshowTheme.h"

namespace orvel {

MusicSelectFromSDCard* MusicSelectFromSDCard::instance = nullptr;

void MusicSelectFromSDCard::reflect(engine::TypeBuilder<MusicSelectFromSDCard>& t) {
  t.field("MovieMusicSource", &MusicSelectFromSDCard::MovieMusicSource)
      .field("moviemusicDir", &MusicSelectFromSDCard::moviemusicDir)
      .field("isSoundPlaying", &MusicSelectFromSDCard::isSoundPlaying)
      .field("CurrentSoundTime", &MusicSelectFromSDCard::CurrentSoundTime)
      .field("isSoundLoaded", &MusicSelectFromSDCard::isSoundLoaded);
  t.method("GetSelectedMusicPath", &MusicSelectFromSDCard::GetSelectedMusicPath);
}

void MusicSelectFromSDCard::awake() {
  // The first component stays the instance; a second one does not take over, unlike in
  // LoadSlideshow.
  if (!instance) instance = this;
}

void MusicSelectFromSDCard::onDestroy() {
  if (instance == this) instance = nullptr;
}

// Null when there is no component or no player assigned, so callers test the result.
engine::AudioSource* MusicSelectFromSDCard::player() {
  return instance ? instance->MovieMusicSource.get() : nullptr;
}

// Restarts the song at the start of its range, or at 0 without a preview state. It also lifts the
// mute that ChangeImages sets.
void MusicSelectFromSDCard::PlayAudio() {
  ShowToast* state = ShowToast::instance;
  const float start = state ? state->AudiostartTime : 0;
  if (engine::AudioSource* p = MovieMusicSource.get()) {
    p->stop();
    p->setTime(start);
    p->setMute(false);
    p->play();
  }
  isSoundPlaying = true;
  // Starts at the range's start, not at 0, because update compares it with AudioendTime, which is
  // a position in the clip.
  CurrentSoundTime = start;
}

void MusicSelectFromSDCard::stopPlayer() {
  if (engine::AudioSource* p = MovieMusicSource.get()) p->stop();
}

void MusicSelectFromSDCard::update() {
  if (!isSoundPlaying) return;
  ShowToast* state = ShowToast::instance;
  // The position is counted from frame times rather than read from the player. With a range of 10
  // to 25 it starts at 10 and, 15 seconds later, jumps back to 10.
  CurrentSoundTime += static_cast<float>(world()->clock().deltaTime());
  if (state && CurrentSoundTime >= state->AudioendTime) {
    engine::log::info("SLIDESHOW AUDIO STOPED");
    PlayAudio();
  }
}

void MusicSelectFromSDCard::LoadMovieMusic() {
  ShowToast* state = ShowToast::instance;
  // The caller has to store the path in AudioPath before this call.
  moviemusicDir = state ? state->AudioPath : "";
  if (state) state->SDCardorDefalt = "1";
  // Ends a load still running, which would otherwise put its older song into the player when it
  // finished.
  stopRoutine("loadRoutine");
  startRoutine("loadRoutine", loadRoutine(moviemusicDir));
}

engine::Routine MusicSelectFromSDCard::loadRoutine(std::string path) {
  std::shared_ptr<engine::AudioClipRequest> request =
      engine::AudioClipRequest::get("file://" + path);
  auto wait = engine::request(request);
  co_await wait;
  ShowToast* state = ShowToast::instance;
  // Exceptions in the block are turned into false, and the routine then ends without raising
  // isSoundLoaded.
  const bool ok = engine::guarded("QRX LoadMusic EX", [&] {
    if (!request->error().empty()) {
      // The theme shows without its song; the host hears which and why.
      reportLoadFailure("song", path, request->error());
    }
    MoviemusicClips = request->clip();
    if (engine::AudioSource* p = MovieMusicSource.get()) {
      p->setClip(MoviemusicClips);
      // The gain is measured over the whole clip, from 0 to its length, and only for a player
      // whose analysis adder asks for it.
      if (auto* adder = p->getComponent<AddInSpectrolizer>(); adder && adder->autoGain)
        Spectrolizer::measureGain(MoviemusicClips, 0, MoviemusicClips->lengthSeconds());
    }
    if (state) {
      // A theme's song plays in full, so this overwrites any range left from a song picked
      // earlier.
      state->AudiostartTime = 0;
      state->AudioendTime = static_cast<float>(MoviemusicClips->lengthSeconds());
      state->FinalAudioClip = MoviemusicClips;
      state->MovieAudioPath = path;
    }
  });
  if (!ok) co_return;
  if (const CompositionKind kind = currentCompositionKind();
      state && (kind == CompositionKind::Slideshow || kind == CompositionKind::Drip)) {
    // Lets LoadSlideshow::loadRoutine go on to place the theme. Other compositions do not raise
    // it, even when their song has loaded.
    isSoundLoaded = true;
    if (SettingController* s = SettingController::instance) setActive(s->_MyLoadingPanel, false);
  }
}

// Takes "path?start?end" in seconds: "a.mp3?10?25" loops the part from 10 to 25. The theme is
// taken down and the player stopped at once; changeRoutine builds the theme again when the clip
// has been read.
void MusicSelectFromSDCard::GetSelectedMusicPath(std::string song) {
  auto fields = engine::split(song, '?');
  if (SeekbarManager* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  if (SettingController* s = SettingController::instance) setActive(s->_MyLoadingPanel, true);
  LoadSlideshow* loader = LoadSlideshow::instance;
  if (loader) loader->loaderEnable();
  destroySlideshowTheme(*world());
  stopPlayer();
  const bool parsed = engine::guarded("QRX exa for music", [&] {
    auto start = fields.size() >= 3 ? engine::parseDouble(fields[1]) : std::nullopt;
    auto end = fields.size() >= 3 ? engine::parseDouble(fields[2]) : std::nullopt;
    if (!start || !end)
      throw std::invalid_argument("a song is path?start?end in seconds, got '" + song + "'");
    // An empty range such as 5 to 5 is refused too, since update would restart it in each frame.
    if (*start < 0 || *end <= *start || *end > engine::limits::kAudioMaxSeconds)
      throw std::invalid_argument(engine::cat("the song's range ", *start, " to ", *end,
                                              " s is not a range within 0 to ",
                                              engine::limits::kAudioMaxSeconds, " s"));
    ShowToast* state = ShowToast::instance;
    if (!state) throw std::runtime_error("no preview state");
    // Written after all the checks, so a refused song leaves the stored path and range unchanged.
    state->AudioPath = fields[0];
    state->AudiostartTime = static_cast<float>(*start);
    state->AudioendTime = static_cast<float>(*end);
    state->SDCardorDefalt = "1";
  });
  if (!parsed) {
    // The old theme is gone and the loading state stays: the host hears why.
    reportLoadFailure("song", fields.empty() ? "" : fields[0],
                      "the song descriptor is not path?start?end");
    return;
  }
  moviemusicDir = fields[0];
  stopRoutine("changeRoutine");
  startRoutine("changeRoutine", changeRoutine(moviemusicDir));
}

// Unlike loadRoutine it leaves AudiostartTime and AudioendTime alone, because GetSelectedMusicPath
// has just set them from the user's choice.
engine::Routine MusicSelectFromSDCard::changeRoutine(std::string path) {
  std::shared_ptr<engine::AudioClipRequest> request =
      engine::AudioClipRequest::get("file://" + path);
  auto wait = engine::request(request);
  co_await wait;
  ShowToast* state = ShowToast::instance;
  MoviemusicClips = request->clip();
  if (engine::AudioSource* p = MovieMusicSource.get()) p->setClip(MoviemusicClips);
  if (state) {
    state->FinalAudioClip = MoviemusicClips;
    state->MovieAudioPath = path;
  }
  std::error_code err;
  // Playback needs both a file that exists and a request without an error; the error_code overload
  // makes an unreadable path count as absent instead of throwing.
  if (std::filesystem::exists(path, err) && request->error().empty()) {
    PlayAudio();
  } else {
    engine::log::warning("QRX SoundFile Not Exist Default Sound play");
    reportLoadFailure("song", path, request->error());
  }
  // Runs whether or not the song could be read, so the theme comes back and the loading state ends
  // in both cases.
  rebuildSlideshowTheme(*world());
  if (LoadSlideshow* loader = LoadSlideshow::instance) loader->LoaderDisable();
}

}  // namespace orvel
