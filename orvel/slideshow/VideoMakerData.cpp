/*
 * Carries the slideshow's texts between the host and the theme component that is live, and drops
 * the slideshow when a fresh composition starts. On the way out, PhotoSlideshowThemeDataEdit
 * starts a routine that reads the texts a frame later, sends them as JSON and keeps them in
 * moviedata. On the way in, EditText rebuilds the theme, parses the host's JSON and writes it into
 * the new theme's texts. Both ways the grid theme is tried first, then the drip theme, then the
 * looping one, and text i stands for data[i]. The record and photo lists are static, so they
 * outlive the component.
 */
#include "orvel/slideshow/VideoMakerData.h"

#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/ui/Toggle.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/SettingController.h"
#include "orvel/slideshow/BWThemeImageLoop.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowHandler.h"
#include "orvel/slideshow/SlideshowTheme.h"
#include "orvel/slideshow/VideoImageLoop.h"

namespace orvel {

VideoMakerData* VideoMakerData::instance = nullptr;
std::optional<moviedetails> VideoMakerData::moviedata;
std::optional<std::vector<std::string>> VideoMakerData::MovieSplitPath = std::vector<std::string>{};
std::vector<std::shared_ptr<engine::Sprite>> VideoMakerData::TempLoadedImages;
std::vector<std::shared_ptr<engine::Sprite>> VideoMakerData::Card_GetImages;
int VideoMakerData::slideshowThemeNoOfImages = 0;
const std::array<const char*, 12> VideoMakerData::FullMonth = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

namespace {

using Texts = std::vector<engine::Ref<engine::Component>>;

std::vector<std::string> contents(const Texts& texts) {
  std::vector<std::string> out;
  for (auto& t : texts) out.push_back(getText(t.get()));
  return out;
}

// Several texts can show the same date, and fillAll gives them one value, so a single text stands
// for the list; an empty list gives an empty string.
std::string lastContent(const Texts& texts) {
  return texts.empty() ? std::string{} : getText(texts.back().get());
}

// Free text i gets data[i]; a shorter list stops at its first missing entry.
void fill(const Texts& texts, const std::vector<std::string>& data) {
  // at() throws std::out_of_range past the end, after the earlier texts are already set: with
  // three texts and two entries, texts 0 and 1 change and i = 2 throws. EditText catches this
  // through guarded and reports it. Surplus entries are ignored.
  for (std::size_t i = 0; i < texts.size(); ++i) setText(texts[i].get(), data.at(i));
}

void fillAll(const Texts& texts, const std::string& value) {
  for (auto& t : texts) setText(t.get(), value);
}

}  // namespace

void VideoMakerData::reflect(engine::TypeBuilder<VideoMakerData>& t) {
  t.field("blackWhiteToggleButton", &VideoMakerData::blackWhiteToggleButton)
      .field("ResetSound", &VideoMakerData::ResetSound)
      .field("GridResetSoundBtn", &VideoMakerData::GridResetSoundBtn)
      .field("ResetSlideshowImages", &VideoMakerData::ResetSlideshowImages);
  t.method("PhotoSlideshowThemeDataEdit", &VideoMakerData::PhotoSlideshowThemeDataEdit)
      .method("EditText", &VideoMakerData::EditText)
      .method("pauseSound", &VideoMakerData::pauseSound)
      .method("resumeSound", &VideoMakerData::resumeSound);
}

void VideoMakerData::awake() {
  // The first component to wake stays the instance; onDestroy clears the pointer only for that
  // one, so destroying a second copy leaves it intact.
  if (!instance) instance = this;
  // Every fresh composition drops the slideshow; going home also drops its photos.
  resetSteps_[0] = ResetStep(ResetStage::Templates, "slideshow", [this] { ResetSoundAndTheme(); });
  resetSteps_[1] = ResetStep(ResetStage::BackToMain, "slideshow photos", [] {
    SettingController* settings = SettingController::instance;
    // Without a SettingController, or with its BackToMain unset, this step leaves the photos in
    // place. The lambda captures nothing because the lists are static.
    if (!settings || !settings->BackToMain) return;
    MovieSplitPath.reset();
    Card_GetImages.clear();
    TempLoadedImages.clear();
  });
  // Once the host has told its platform, neither reset-sound button is offered until the host
  // asks for one again (soundButtonManage, GridsoundButtonManage).
  platformKnown_ = SettingController::androidVersionStored.subscribe([this](int) {
    setActive(ResetSound, false);
    setActive(GridResetSoundBtn, false);
  });
  auto* prefs = engine::Preferences::current();
  // moviedata is static, so a nonzero BackFromRecording keeps the texts it already holds; without
  // the flag or without preferences the record starts afresh.
  if (!prefs || prefs->getInt("BackFromRecording", 0) == 0) InitilizeMovieData();
}

void VideoMakerData::onDestroy() {
  if (instance == this) instance = nullptr;
}

void VideoMakerData::InitilizeMovieData() {
  moviedetails fresh;
  fresh.Bdate = engine::cat(SlideshowClock::day());
  // The index goes into the table unchecked, so it must be 0 to 11: with the clock fixed at day 5,
  // month 3 the index is 2 and the record reads "5" and "March".
  fresh.Bmonth = FullMonth[static_cast<std::size_t>(SlideshowClock::monthIndex())];
  moviedata = fresh;
}

void VideoMakerData::PhotoSlideshowThemeDataEdit(std::string) {
  // A routine still waiting for its frame is stopped first, so two quick requests end in one
  // answer to the host.
  stopRoutine("collectRoutine");
  startRoutine("collectRoutine", collectRoutine());
}

engine::Routine VideoMakerData::collectRoutine() {
  co_await engine::nextFrame();
  moviedetails record;
  bool freeTexts = false;
  ShowToast* state = ShowToast::instance;
  const int v = state ? state->videoSizeNumber : 0;
  // The grid counts only when it has an entry for the current size number; otherwise the drip
  // theme and then the looping theme are tried. Its record carries free texts and leaves day and
  // month at their defaults.
  if (BWThemeImageLoop* grid = BWThemeImageLoop::instance;
      grid && !grid->ThemeText.empty() && v >= 0 &&
      static_cast<std::size_t>(v) < grid->ThemeText.size()) {
    // If reading fails here, freeTexts stays false and the host is told there is nothing to edit.
    engine::guarded("CardImageLoop s1 ex: ", [&] {
      record.data = contents(grid->ThemeText[static_cast<std::size_t>(v)]._Text);
      freeTexts = !grid->ThemeText[static_cast<std::size_t>(v)]._Text.empty();
    });
  } else if (SlideshowHandler* drip = SlideshowHandler::instance) {
    record.Bdate = lastContent(drip->CurrentDate);
    record.Bmonth = lastContent(drip->CurrentMonth);
    record.data = contents(drip->UserText);
    freeTexts = !drip->UserText.empty();
  } else if (VideoImageLoop* loop = VideoImageLoop::instance) {
    record.Bdate = lastContent(loop->Date_Bday_video);
    record.Bmonth = lastContent(loop->Month_Bday_video);
    record.data = contents(loop->YourName_BDay_video);
    freeTexts = !loop->YourName_BDay_video.empty();
  }
  std::string json;
  engine::guarded("QRX moviedetails json ex: ", [&] { json = toJson(record); });
  // Dates alone do not open the text editor: a drip theme with a date but no UserText gives n = 0
  // and so NoEditableTextPanel.
  const std::size_t n = freeTexts && record.data ? record.data->size() : 0;
  if (n >= 1)
    hostCall("SetTextData", {json}, "QRX SetTextData ex: ");
  else
    hostCall("NoEditableTextPanel", {""}, "QRX NoEditableTextPanel ex: ");
  moviedata = record;
}

void VideoMakerData::EditText(std::string json) {
  LoadSlideshow* loader = LoadSlideshow::instance;
  if (loader) loader->loaderEnable();
  MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
  if (music) music->stopPlayer();
  // The rebuild comes before the parse, so a rejected record still leaves a theme in place. The
  // player is stopped before it and started after it.
  engine::Object* theme = rebuildSlideshowTheme(*world());
  engine::guarded("QRX Start Sound ex: ", [&] {
    if (!music) throw std::runtime_error("no slideshow song player");
    music->PlayAudio();
  });
  std::string error;
  auto parsed = parseMoviedetails(json, &error);
  if (!parsed) {
    // The theme is back with the old texts and the host hears why the edit was not taken.
    engine::log::error(engine::cat("EditText: ", error));
    reportLoadFailure("texts", "", error);
    if (loader) loader->LoaderDisable();
    return;
  }
  // Stored before the texts are filled, so the record stays even when the theme shows more texts
  // than it has. A record without data counts as an empty list.
  moviedata = *parsed;
  const std::vector<std::string> data = parsed->data.value_or(std::vector<std::string>{});
  bool filled = engine::guarded("QRX EditText ex: ", [&] {
    if (!theme) return;
    ShowToast* state = ShowToast::instance;
    const int v = state ? state->videoSizeNumber : 0;
    if (auto* grid = theme->getComponentInChildren<BWThemeImageLoop>(true)) {
      if (v >= 0 && static_cast<std::size_t>(v) < grid->ThemeText.size())
        fill(grid->ThemeText[static_cast<std::size_t>(v)]._Text, data);
    } else if (auto* drip = theme->getComponentInChildren<SlideshowHandler>(true)) {
      fill(drip->UserText, data);
      fillAll(drip->CurrentDate, parsed->Bdate);
      fillAll(drip->CurrentMonth, parsed->Bmonth);
    } else if (auto* loop = theme->getComponentInChildren<VideoImageLoop>(true)) {
      fill(loop->YourName_BDay_video, data);
      fillAll(loop->Date_Bday_video, parsed->Bdate);
      fillAll(loop->Month_Bday_video, parsed->Bmonth);
    }
  });
  if (!filled)
    reportLoadFailure(
        "texts", "",
        engine::cat("the record has ", data.size(), " free texts, fewer than the theme shows"));
  if (loader) loader->LoaderDisable();
}

void VideoMakerData::pauseSound(std::string) {
  engine::guarded("QRX Pause Sound Err : ", [] {
    MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
    if (!music) throw std::runtime_error("no slideshow song player");
    music->stopPlayer();
  });
}

void VideoMakerData::resumeSound(std::string) {}

void VideoMakerData::ResetSoundAndTheme() {
  setActive(ResetSlideshowImages, false);
  if (auto* toggle = blackWhiteToggleButton.get()) toggle->object().setActive(false);
  if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) {
    music->stopPlayer();
    music->isSoundPlaying = false;
    if (auto* p = music->MovieMusicSource.get()) {
      p->setEnabled(false);
      // Its analyser would go on publishing the silence of a stopped player over the next
      // composition's song.
      if (p->object().getComponent<Spectrolizer>())
        switchSpectrumAnalysis(&p->object(), nullptr, "Slideshow Spectrolizer class ex :");
    }
  }
  ShowToast* state = ShowToast::instance;
  // This step runs for every fresh composition, so only a slideshow or drip kind is turned back
  // into Template; other kinds are left alone.
  const CompositionKind kind = currentCompositionKind();
  if (kind == CompositionKind::Slideshow || kind == CompositionKind::Drip)
    startComposition(CompositionKind::Template);
  // Cleared before the theme is destroyed below, so that the pointer is not left on a dead object.
  if (state) state->SpamMovieTheme = nullptr;
  LoadSlideshow::DripSpriteImage.clear();
  LoadSlideshow::DripSplitPath.clear();
  destroySlideshowTheme(*world());
}

}  // namespace orvel
