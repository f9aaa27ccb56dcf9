/*
 * Turns the host's photo lists and theme descriptors into a playing slideshow. ChangeImages and
 * reselectImage start photoRoutine, which fills the shared lists in VideoMakerData one photo per
 * run. LoadThemeFromStorage starts prepareRoutine, which waits for those photos, settles the song
 * and hands over to loadRoutine, which waits for the song and places the theme. ThemeLoad is the
 * short way for later changes: it rebuilds the theme already loaded. The routines meet through
 * flags: AllImageLoadingDone lets prepareRoutine go on, isSoundLoaded in MusicSelectFromSDCard
 * lets loadRoutine go on, and ISLoadingTemplate marks a load in progress.
 */
#include "orvel/slideshow/LoadSlideshow.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Canvas.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/ui/Toggle.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/PhotoRequest.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/slideshow/BWThemeImageLoop.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowTheme.h"
#include "orvel/slideshow/VideoImageLoop.h"
#include "orvel/slideshow/VideoMakerData.h"

namespace orvel {

LoadSlideshow* LoadSlideshow::instance = nullptr;
// Static, so both drip lists outlive any one loader; dripRoutine empties the sprites when a new
// set starts.
std::vector<std::string> LoadSlideshow::DripSplitPath;
std::vector<std::shared_ptr<engine::Sprite>> LoadSlideshow::DripSpriteImage;

namespace {

// A grid theme's orientation as the theme descriptor gives it: "0" square, "1" 9:16, "2" 16:9
// (its variant number too).
enum class GridOrientation { Square = 0, Portrait = 1, Landscape = 2 };

// The match is exact: "1" gives Portrait, while "", "01" or " 1" give nullopt. loadRoutine then
// leaves videoSizeNumber as it was and sets no grid aspect.
std::optional<GridOrientation> parseGridOrientation(std::string_view code) {
  for (auto [text, orientation] : {std::pair{std::string_view("0"), GridOrientation::Square},
                                   std::pair{std::string_view("1"), GridOrientation::Portrait},
                                   std::pair{std::string_view("2"), GridOrientation::Landscape}})
    if (code == text) return orientation;
  return std::nullopt;
}

Aspect gridAspect(GridOrientation o) {
  return o == GridOrientation::Square     ? Aspect::Square
         : o == GridOrientation::Portrait ? Aspect::Portrait
                                          : Aspect::Landscape;
}

void show(const engine::Ref<engine::Object>& o, bool on) { setActive(o, on); }

// Entries past the end of the list are skipped, so a scene with fewer side objects than the
// indexes assume is fine.
void showSide(std::vector<engine::Ref<engine::Object>>& list,
              std::initializer_list<std::size_t> entries, bool on) {
  for (std::size_t i : entries)
    if (i < list.size()) setActive(list[i], on);
}

// Null when there is no settings controller or its button reference is empty; callers test the
// result before use.
engine::Object* replayButton() {
  SettingController* s = SettingController::instance;
  return s ? s->ReplayButton_MainPreview.get() : nullptr;
}

// Two owners hold loading panels, the template loader and the settings controller, and both must
// follow the same state or one panel would stay over the preview.
void showLoadingPanels(bool on) {
  if (TemplateLoader* loader = TemplateLoader::instance) loader->showLoadingPanels(on);
  if (SettingController* s = SettingController::instance) show(s->_MyLoadingPanel, on);
}

void stopSeekBar() {
  if (SeekbarManager* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
}

// Hides the template composition's containers and the template-only buttons.
void hideTemplateControls(bool favourite) {
  if (TemplateLoader* loader = TemplateLoader::instance) {
    show(loader->_VideoContainer, false);
    show(loader->_SingleImageContainer, false);
    show(loader->_MultipleImageContainer, false);
  }
  if (SettingController* s = SettingController::instance) {
    show(s->_VideoPositionBtnParent, false);
    show(s->_SettingButton, false);
    show(s->_LayerButton, false);
    // ChangeImages passes true; reselectImage passes false and so leaves the favourite button as
    // it is while the photos are swapped.
    if (favourite) show(s->_FavouriteButton, false);
  }
}

}  // namespace

// Each member is registered under a separate string, so renaming a member in C++ does not rename
// it here. Code that looks a member up by name depends on the string.
void LoadSlideshow::reflect(engine::TypeBuilder<LoadSlideshow>& t) {
  t.field("_ImageLoadingText", &LoadSlideshow::_ImageLoadingText)
      .field("ImageLoadingMessage", &LoadSlideshow::ImageLoadingMessage)
      .field("isImageLoding", &LoadSlideshow::isImageLoding)
      .field("ImageCounter", &LoadSlideshow::ImageCounter)
      .field("ISLoadingTemplate", &LoadSlideshow::ISLoadingTemplate)
      .field("AllImageLoadingDone", &LoadSlideshow::AllImageLoadingDone)
      .field("TotalNoOfImagePath", &LoadSlideshow::TotalNoOfImagePath)
      .field("ChnageSound", &LoadSlideshow::ChnageSound)
      .field("isImageReselect", &LoadSlideshow::isImageReselect)
      .field("themeVal", &LoadSlideshow::themeVal);
  t.method("ChangeImages", &LoadSlideshow::ChangeImages)
      .method("reselectImage", &LoadSlideshow::reselectImage)
      .method("LoadThemeFromStorage", &LoadSlideshow::LoadThemeFromStorage)
      .method("changeThemeOriantaionAndColor", &LoadSlideshow::changeThemeOriantaionAndColor)
      .method("ParticleSoundApplyPhotoStory", &LoadSlideshow::ParticleSoundApplyPhotoStory)
      .method("GridOrSlideshow", &LoadSlideshow::GridOrSlideshow)
      .method("soundButtonManage", &LoadSlideshow::soundButtonManage)
      .method("GridsoundButtonManage", &LoadSlideshow::GridsoundButtonManage)
      .method("LoadslideshowChnageImg", &LoadSlideshow::LoadslideshowChnageImg)
      .method("DripSetPath", &LoadSlideshow::DripSetPath)
      .method("BlackToWhite", &LoadSlideshow::BlackToWhite)
      .method("ResetSoundClick", &LoadSlideshow::ResetSoundClick)
      .method("ThemeLoad", &LoadSlideshow::ThemeLoad);
}

// The newest component takes over as the instance. The reset step captures this and is held as a
// member; it clears isImageReselect, which photoRoutine reads but does not clear, so after a
// reselect the flag stays set until the step runs.
void LoadSlideshow::awake() {
  instance = this;
  resetStep_ =
      ResetStep(ResetStage::AfterAll, "slideshow reselect", [this] { isImageReselect = false; });
}

void LoadSlideshow::start() {
  instance = this;
  if (VideoMakerData* data = VideoMakerData::instance)
    if (auto* toggle = data->blackWhiteToggleButton.get()) toggle->object().setActive(false);
  show(ImageLoadingMessage, false);
}

void LoadSlideshow::onDestroy() {
  // The test keeps a component that was already replaced from clearing the pointer of its
  // successor.
  if (instance == this) instance = nullptr;
}

// Pads both numbers to at least two digits: 3 of 12 gives " 03/12", 7 of 120 gives " 07/120". Two
// ints of up to 11 characters plus the space, the slash and the terminator need 25 bytes, so 32 is
// enough.
std::string LoadSlideshow::progressText(int done, int total) {
  char text[32];
  std::snprintf(text, sizeof text, " %02d/%02d", done, total);
  return text;
}

void LoadSlideshow::showProgress(const std::string& text) {
  show(ImageLoadingMessage, true);
  setText(_ImageLoadingText.get(), text);
}

// ---- Photos ----

void LoadSlideshow::startPhotoRequest(const std::string& paths) {
  std::vector<std::string> split =
      paths.empty() ? std::vector<std::string>{} : engine::split(paths, '?');
  if (split.size() > engine::limits::kTemplateMaxPhotos) {
    // Loading only some of them would make another slideshow than the one asked for.
    engine::log::error(engine::cat("ChangeImages: ", split.size(), " photos, over the limit of ",
                                   engine::limits::kTemplateMaxPhotos));
    reportLoadFailure("photo", "",
                      engine::cat(split.size(), " photos, over the limit of ",
                                  engine::limits::kTemplateMaxPhotos));
    // A refused set goes on as an empty one, so the code below marks it complete and
    // prepareRoutine does not wait for photos that will not come.
    split.clear();
  }
  ImageCounter = 0;
  ISLoadingTemplate = true;
  AllImageLoadingDone = false;
  isImageLoding = true;
  // Stored before the first read starts, because photoRoutine takes the path of each following
  // photo from this list, with ImageCounter as the index.
  VideoMakerData::MovieSplitPath = split;
  TotalNoOfImagePath = static_cast<int>(split.size());
  // A run left over from an earlier request would add its photo to the new set and advance the new
  // counter.
  stopRoutine("photoRoutine");
  CleanMomory();
  if (split.empty()) {
    // Nothing to read: the request is complete at once.
    AllImageLoadingDone = true;
    showProgress("");
    show(ImageLoadingMessage, false);
    return;
  }
  startRoutine("photoRoutine", photoRoutine(split[0]));
}

// Starts a new slideshow from a '?'-separated path list. It builds no theme itself: the photos
// gather in VideoMakerData, and the loading state stays on until a theme load ends it. The player
// is muted here and becomes audible again through PlayAudio or ThemeLoad.
void LoadSlideshow::ChangeImages(std::string paths) {
  hostCall("DisableFooter", {""});
  if (SettingController* s = SettingController::instance) s->BackToMain = false;
  CleanMomory();
  loaderEnable();
  AllImageLoadingDone = false;
  isImageLoding = true;
  if (engine::AudioSource* p = MusicSelectFromSDCard::player()) p->setMute(true);
  stopSeekBar();
  startComposition(CompositionKind::Slideshow);
  world()->clock().setTimeScale(1);
  hideTemplateControls(true);
  showLoadingPanels(true);
  VideoMakerData::TempLoadedImages.clear();
  VideoMakerData::Card_GetImages.clear();
  const std::size_t count = paths.empty() ? 0 : engine::split(paths, '?').size();
  // For 12 photos progressText gives " 00/12"; substr(4) drops the " 00/" part and keeps "12", so
  // the message starts at " 00/12".
  showProgress(engine::cat(" 00/", progressText(0, static_cast<int>(count)).substr(4)));
  startPhotoRequest(paths);
}

// Swaps the photos under the theme on show. The flag makes photoRoutine rebuild that theme after
// the last photo, where ChangeImages leaves the theme to LoadThemeFromStorage.
void LoadSlideshow::reselectImage(std::string paths) {
  isImageReselect = true;
  stopSeekBar();
  if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) music->stopPlayer();
  showLoadingPanels(true);
  loaderEnable();
  startComposition(CompositionKind::Slideshow);
  hideTemplateControls(false);
  VideoMakerData::Card_GetImages.clear();
  VideoMakerData::TempLoadedImages.clear();
  startPhotoRequest(paths);
}

// Reads one photo, then starts itself again for the next one under the same routine name, so a
// single stopRoutine ends the chain wherever it is. The path is taken by value because the
// coroutine outlives the call that passed it.
engine::Routine LoadSlideshow::photoRoutine(std::string path) {
  // A photo that does not decode is reported to the host by the request; the set goes on
  // without it.
  std::shared_ptr<engine::Sprite> sprite;
  engine::Routine read = requestPhoto(path, &sprite);
  co_await read;
  if (sprite) {
    // Both lists get the photo: Card_GetImages may later be trimmed by updateList, while
    // TempLoadedImages keeps the set from which LoadThemeFromStorage refills it.
    VideoMakerData::Card_GetImages.push_back(sprite);
    VideoMakerData::TempLoadedImages.push_back(sprite);
  }
  // Counts photos tried, not photos decoded, because the counter is also the index of the next
  // path. With three paths and a broken second one it ends at 3 while the lists hold two sprites.
  ++ImageCounter;
  showProgress(progressText(ImageCounter, TotalNoOfImagePath));
  // The conditional yields a temporary whose life the reference extends, so paths is a copy and
  // does not follow later changes to MovieSplitPath.
  const auto& paths =
      VideoMakerData::MovieSplitPath ? *VideoMakerData::MovieSplitPath : std::vector<std::string>{};
  if (ImageCounter < TotalNoOfImagePath && static_cast<std::size_t>(ImageCounter) < paths.size()) {
    CleanMomory();
    startRoutine("photoRoutine", photoRoutine(paths[static_cast<std::size_t>(ImageCounter)]));
    co_return;
  }
  // Reached after the last photo; this is what lets a waiting prepareRoutine continue.
  AllImageLoadingDone = true;
  setText(_ImageLoadingText.get(), "");
  show(ImageLoadingMessage, false);
  if (isImageReselect) {
    CleanMomory();
    // ThemeLoad throws when there is nothing to rebuild, so the kept theme object is checked first
    // and its absence is logged instead.
    if (ShowToast::instance && ShowToast::instance->SpamMovieTheme) {
      ThemeLoad("");
      hostCall("currentThemeImages", {engine::cat(paths.size())});
    } else {
      engine::log::error("Theme Load Error: no theme to show the new photos in");
    }
  }
}

// ---- Theme ----

void LoadSlideshow::LoadThemeFromStorage(std::string descriptor) {
  SettingController* settings = SettingController::instance;
  if (settings) settings->BackToMain = false;
  CleanMomory();
  if (TemplateLoader* loader = TemplateLoader::instance) loader->BackToHome("");
  if (VideoMakerData::Card_GetImages.empty() && VideoMakerData::MovieSplitPath &&
      !ISLoadingTemplate)
    if (TemplateLoader* loader = TemplateLoader::instance) loader->resetPhotoStoryImages(false);
  auto fields = engine::split(descriptor, '?');
  // parseInt gives no value for text that is not a number, so a short descriptor and an unreadable
  // count both arrive as an empty slots and share the failure path below.
  auto slots = fields.size() >= 5 ? engine::parseInt(fields[4]) : std::nullopt;
  if (!slots || *slots < 0 || *slots > static_cast<long long>(engine::limits::kTemplateMaxPhotos)) {
    // Nothing is loaded: the host hears why instead of waiting for a theme.
    const std::string why =
        fields.size() < 5
            ? engine::cat("the theme descriptor has ", fields.size(),
                          " fields, not 5 (bundle?object?song?orientation?slots)")
            : engine::cat("the theme descriptor's slot count '", fields[4],
                          "' is not a whole number from 0 to ", engine::limits::kTemplateMaxPhotos);
    engine::log::error(engine::cat("LoadThemeFromStorage: ", why));
    reportLoadFailure("slideshow", fields.empty() ? "" : fields[0], why);
    return;
  }
  themeVal = fields;
  VideoMakerData::slideshowThemeNoOfImages = static_cast<int>(*slots);
  // Refills the card list from the loaded set when it fits the theme's slots, since updateList may
  // have cut it. With 6 cards and 10 slots it is rebuilt; with 12 cards it stays. While
  // ISLoadingTemplate is set photoRoutine may still be adding photos, so the list is left to it.
  if (themeVal.size() >= 4 &&
      VideoMakerData::Card_GetImages.size() <=
          static_cast<std::size_t>(VideoMakerData::slideshowThemeNoOfImages) &&
      !ISLoadingTemplate) {
    VideoMakerData::Card_GetImages.clear();
    ImageCounter = 0;
    ISLoadingTemplate = true;
    for (auto& sprite : VideoMakerData::TempLoadedImages)
      VideoMakerData::Card_GetImages.push_back(sprite);
    AllImageLoadingDone = true;
  }
  startComposition(CompositionKind::Slideshow);
  // Both stages are stopped because prepareRoutine starts loadRoutine and may have ended already;
  // a surviving loadRoutine would place a theme for the previous request.
  stopRoutine("prepareRoutine");
  stopRoutine("loadRoutine");
  startRoutine("prepareRoutine", prepareRoutine());
}

// Moves the spectrum analysis from the song player to the slideshow's player; a missing player is
// passed as null.
void LoadSlideshow::moveAnalysisToSlideshow() {
  engine::AudioSource* song = SelectMusic::songPlayer();
  engine::AudioSource* slideshow = MusicSelectFromSDCard::player();
  switchSpectrumAnalysis(song ? &song->object() : nullptr,
                         slideshow ? &slideshow->object() : nullptr,
                         "Slideshow Spectrolizer class ex :");
}

// First stage of a theme load: clears the screen of template controls, waits until the photos are
// in, sizes the previews, removes the old theme and decides which song plays. It ends by starting
// loadRoutine, which does the waiting for that song.
engine::Routine LoadSlideshow::prepareRoutine() {
  world()->clock().setTimeScale(1);
  co_await engine::nextFrame();
  SettingController* settings = SettingController::instance;
  VideoMakerData* data = VideoMakerData::instance;
  ShowToast* state = ShowToast::instance;
  if (SetResolution* layout = SetResolution::instance) {
    show(layout->_BackSupport, false);
    showSide(layout->_RightSideObject, {0, 5}, false);
    showSide(layout->_LeftSideObject, {0, 1, 2}, false);
  }
  if (settings) show(settings->_LayerButton, false);
  if (engine::AudioSource* song = SelectMusic::songPlayer()) song->object().setActive(false);
  if (engine::AudioSource* p = MusicSelectFromSDCard::player()) {
    // The song player was switched off just above; the slideshow's player must be active and
    // enabled before the analysis moves to it.
    p->object().setActive(true);
    p->setEnabled(true);
  }
  showLoadingPanels(true);
  moveAnalysisToSlideshow();

  while (isImageLoding && !AllImageLoadingDone) co_await engine::nextFrame();
  // Sends the number of paths requested, which can be higher than the number of photos that
  // decoded; "0" when no set was ever requested.
  hostCall(
      "currentThemeImages",
      {VideoMakerData::MovieSplitPath ? engine::cat(VideoMakerData::MovieSplitPath->size()) : "0"});
  if (SetResolution* layout = SetResolution::instance) {
    engine::Canvas* canvas = layout->_ControlCanvas.get();
    const float w = canvas ? canvas->transform().rectSize().x : 0;
    if (Projector* p = Projector::instance) {
      auto size = [](const engine::Ref<engine::UiRawImage>& r, float x, float y) {
        if (auto* img = r.get()) img->object().transform().setRectSize({x, y});
      };
      // Heights follow from the canvas width: a width of 720 gives 900 for the 4:5 view, 720 for
      // the square one and 405 for 16:9.
      size(p->PreviewProjector_720X900, w, w * 125 / 100);
      size(p->PreviewProjector_720X720, w, w);
      size(p->PreviewProjector_1280X720, w, w * 56.25f / 100);
    }
    if (settings)
      if (auto* panel = settings->_MyLoadingPanel.get())
        panel->transform().setRectSize({w, layout->PortraitViewY});
  }
  hostCall("DisableFooter", {""});
  loaderEnable();
  // Must come after the wait above, when the card list has its final length.
  updateList();
  if (auto* replay = replayButton()) replay->setActive(false);
  VideoMakerData::InitilizeMovieData();
  engine::guarded("", [&] {
    if (settings)
      if (auto* particle = settings->_CurrentParticle.get()) world()->destroy(particle);
  });
  destroySlideshowTheme(*world());

  MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
  // The visibility of the reset button carries the choice of song: while it is shown, the user's
  // own song is in force and the theme's song is not loaded.
  const bool resetSoundShown = data && data->ResetSound && data->ResetSound->activeSelf();
  if (!resetSoundShown) {
    // LoadMovieMusic reads its path from AudioPath, so the theme's song has to be stored there
    // first.
    if (state && themeVal.size() > 2) state->AudioPath = themeVal[2];
    if (music) music->LoadMovieMusic();
  } else if (ChnageSound) {
    if (TemplateLoader* loader = TemplateLoader::instance) loader->BackToHome("");
    ExportController* ec = ExportController::instance;
    if (music) {
      // The clip saved by ParticleSoundApplyPhotoStory replaces the theme's song in the loader, in
      // the shared preview state and in the player, so that the three agree.
      music->MoviemusicClips = tempaudio;
      if (state) state->FinalAudioClip = tempaudio;
      if (auto* p = music->MovieMusicSource.get()) p->setClip(tempaudio);
    }
    if (state && ec) {
      state->AudiostartTime = ec->startTime;
      state->AudioendTime = ec->endTime;
    }
    if (data) {
      show(data->GridResetSoundBtn, false);
      show(data->ResetSound, true);
    }
    if (music) {
      // No file is read on this path, so nothing else would raise the flag that loadRoutine waits
      // for.
      music->isSoundLoaded = true;
      if (auto* p = music->MovieMusicSource.get()) {
        p->stop();
        p->setEnabled(true);
      }
    }
    // The saved song is applied once. A later theme with the reset button still shown takes
    // neither branch and keeps the clip and range already set.
    ChnageSound = false;
  }
  startRoutine("loadRoutine", loadRoutine());
}

// Second stage: waits for the song, places the theme from its bundle, starts the sound and then
// the animation, and ends the loading state. A theme that cannot be placed is reported, and the
// rest still runs so that the loading panels go away.
engine::Routine LoadSlideshow::loadRoutine() {
  MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
  while (!music || !music->isSoundLoaded) {
    co_await engine::nextFrame();
    // Read again on each pass, since the music component may appear or be replaced while this
    // routine is suspended.
    music = MusicSelectFromSDCard::instance;
  }
  co_await engine::seconds(0.1);
  PlacementRequest how = themePlacement(*world());
  how.bundlePath = themeVal.empty() ? "" : themeVal[0];
  how.objectName = themeVal.size() > 1 ? themeVal[1] : "";
  // The previous theme goes whether or not the new one comes.
  destroySlideshowTheme(*world());
  // A grid theme fills and times the variant of its orientation as it starts, so the variant is
  // chosen before it is built; only grid themes read it.
  const std::optional<GridOrientation> orientation =
      parseGridOrientation(themeVal.size() > 3 ? themeVal[3] : "");
  // The orientation value doubles as the variant number: "2" stores 2, the 16:9 variant. An
  // unreadable orientation keeps the number from before.
  if (ShowToast* s = ShowToast::instance; s && orientation)
    s->videoSizeNumber = static_cast<int>(*orientation);
  Placement placed;
  engine::Routine placing = placeTemplate(world(), how, themeSlot(), &placed);
  co_await placing;
  if (!placed.placed()) {
    engine::log::error(engine::cat(placed.failure == Placement::Failure::Open
                                       ? "Theme Load Error: "
                                       : " EX Re Download Theme: ",
                                   placed.error));
    reportLoadFailure("slideshow", how.bundlePath, placed.error);
  }
  ShowToast* state = ShowToast::instance;
  VideoMakerData* data = VideoMakerData::instance;
  if (placed.placed() && state) {
    // Kept as the template for later rebuilds, and also what photoRoutine checks before it calls
    // ThemeLoad.
    state->SpamMovieTheme = placed.object;
    engine::guarded("Theme Load Error: ", [&] {
      engine::Object* shown = placed.instance;
      // Held until the song has started; the resume below comes 0.3 s after PlayAudio.
      if (auto* loop = shown->getComponentInChildren<VideoImageLoop>(true)) loop->MovieAnimPause();
      PreviewManager* pm = PreviewManager::instance;
      if (auto* grid = shown->getComponentInChildren<BWThemeImageLoop>(true)) {
        if (data)
          if (auto* toggle = data->blackWhiteToggleButton.get())
            toggle->object().setActive(grid->isBlackTheme);
        // The preview shape comes from the descriptor while the variant comes from
        // videoSizeNumber; both were derived from the same orientation above. Themes without a
        // grid loop get the 9:16 preview instead.
        if (orientation && pm) pm->PreviewLoader(gridAspect(*orientation));
        grid->showVariant(state->videoSizeNumber);
      } else if (pm) {
        pm->Load_9_16();
      }
    });
  }
  // The kept template came out of this bundle, so its objects have to survive the release or a
  // rebuild would have nothing to copy.
  releaseBundle(placed.bundle, BundleRelease::KeepObjects);
  if (music) music->PlayAudio();
  co_await engine::seconds(0.3);
  if (state)
    if (engine::Object* shown = state->showPreview.get())
      if (auto* loop = shown->getComponentInChildren<VideoImageLoop>(true)) loop->ResumeMovieAnim();
  if (auto* replay = replayButton()) replay->setActive(false);
  LoaderDisable();
  ISLoadingTemplate = false;
  // The host's sign that the slideshow plays: its running time, as the seek bar has it.
  if (state && state->showPreview)
    hostCall("SlideshowLoaded",
             {engine::cat(ExportController::instance ? ExportController::instance->TotalVideoLength
                                                     : 0.0f)});
  co_await engine::nextFrame();
  CleanMomory();
}

// Rebuilds the shown theme without opening the bundle again and restarts the song from its start
// time. It also ends the loading state and makes the black-and-white toggle usable again after
// BlackToWhite locked it.
void LoadSlideshow::ThemeLoad(std::string) {
  world()->clock().setTimeScale(1);
  engine::Object* shown = rebuildSlideshowTheme(*world());
  if (VideoMakerData* data = VideoMakerData::instance)
    if (auto* toggle = data->blackWhiteToggleButton.get()) toggle->interactable = true;
  if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) {
    music->CurrentSoundTime = 0;
    if (auto* p = music->MovieMusicSource.get()) p->setMute(false);
    music->PlayAudio();
  }
  ISLoadingTemplate = false;
  LoaderDisable();
  CleanMomory();
  // Thrown last, so the loading state is already over when the exception leaves. Callers that run
  // without a known theme wrap the call in engine::guarded.
  if (!shown) throw std::runtime_error("no slideshow theme to rebuild");
}

void LoadSlideshow::changeThemeOriantaionAndColor(std::string variant) {
  ShowToast* state = ShowToast::instance;
  PreviewManager* pm = PreviewManager::instance;
  auto v = engine::parseInt(engine::trim(variant));
  // Variants 0 to 2 are square, 9:16 and 16:9, and 3 to 5 are the same shapes in the other colour.
  // " 4 " gives 4, a 9:16 preview; "7" or "x" falls back to 0, square.
  int index = v && *v >= 1 && *v <= 5 ? static_cast<int>(*v) : 0;
  if (state) state->videoSizeNumber = index;
  if (pm) {
    if (index == 1 || index == 4) pm->Load_9_16();
    if (index == 2 || index == 5) pm->Load_16_9();
    if (index == 0 || index == 3) pm->Load_1_1();
  }
  ThemeLoad("");
}

void LoadSlideshow::BlackToWhite() {
  ShowToast* state = ShowToast::instance;
  VideoMakerData* data = VideoMakerData::instance;
  engine::Toggle* toggle = data ? data->blackWhiteToggleButton.get() : nullptr;
  if (state && toggle && BWThemeImageLoop::instance) {
    int& v = state->videoSizeNumber;
    // Adding 3 changes the colour and keeps the shape: 1 becomes 4, and 4 goes back to 1. The
    // range tests keep the number within 0 to 5 and make a repeated call with the same toggle
    // state change nothing.
    if (toggle->isOn && v >= 0 && v <= 2) v += 3;
    if (!toggle->isOn && v >= 3 && v <= 5) v -= 3;
  }
  // Locked until ThemeLoad has rebuilt the theme and unlocks it.
  if (toggle) toggle->interactable = false;
  ThemeLoad("");
}

// Saves the song player's clip and the export range, and leaves applying them to the next
// prepareRoutine, which does so while the ResetSound button is shown. Without a song player the
// earlier tempaudio stays.
void LoadSlideshow::ParticleSoundApplyPhotoStory(std::string) {
  ExportController* ec = ExportController::instance;
  ShowToast* state = ShowToast::instance;
  if (engine::AudioSource* song = SelectMusic::songPlayer()) tempaudio = song->clip;
  if (state && ec) {
    state->AudiostartTime = ec->startTime;
    state->AudioendTime = ec->endTime;
  }
  ChnageSound = true;
}

void LoadSlideshow::GridOrSlideshow(std::string kind) {
  if (SetResolution* layout = SetResolution::instance)
    layout->CalculatePreview(isFlagClear(kind) ? 65.0f : 60.0f);
}

// The exact text "true" shows the button; any other text hides it. Showing or hiding ResetSound
// also decides whether the next theme loads its own song, see prepareRoutine. The grid button is
// hidden first so that the two reset buttons are not shown together.
void LoadSlideshow::soundButtonManage(std::string on) {
  VideoMakerData* data = VideoMakerData::instance;
  if (!data) return;
  show(data->GridResetSoundBtn, false);
  if (on == "true") {
    show(data->ResetSound, true);
    if (SettingController* s = SettingController::instance) show(s->Intro_Sound, true);
  } else {
    show(data->ResetSound, false);
  }
}

void LoadSlideshow::GridsoundButtonManage(std::string on) {
  VideoMakerData* data = VideoMakerData::instance;
  if (!data) return;
  // Hidden for either argument, so after a grid message the next theme loads the song of its
  // descriptor.
  show(data->ResetSound, false);
  show(data->GridResetSoundBtn, on == "true");
}

// Hides both reset buttons before telling the host, so a theme the host sends in answer finds
// ResetSound hidden and loads its own song.
void LoadSlideshow::ResetSoundClick() {
  if (VideoMakerData* data = VideoMakerData::instance) {
    show(data->ResetSound, false);
    show(data->GridResetSoundBtn, false);
  }
  if (SettingController* s = SettingController::instance) show(s->Intro_Sound, false);
  hostCall("ResetSlideshowSound", {});
}

void LoadSlideshow::LoadslideshowChnageImg(std::string) {
  // A second message restarts the short wait, so messages in quick succession end in one rebuild.
  stopRoutine("ownImagesRoutine");
  startRoutine("ownImagesRoutine", ownImagesRoutine());
}

engine::Routine LoadSlideshow::ownImagesRoutine() {
  co_await engine::nextFrame();
  VideoMakerData::Card_GetImages.clear();
  if (VideoMakerData::MovieSplitPath)
    for (const std::string& path : *VideoMakerData::MovieSplitPath) {
      // The error_code overload does not throw: a path that cannot be examined returns false and
      // is logged as missing.
      std::error_code err;
      engine::log::info(engine::cat("Slideshow photo ", path,
                                    std::filesystem::exists(path, err) ? " exists" : " missing"));
      CleanMomory();
      if (ShowToast* state = ShowToast::instance) state->isImageSelect = true;
    }
  co_await engine::seconds(0.1);
  // ThemeLoad throws when there is no theme to rebuild; the guard keeps that from leaving the
  // coroutine.
  engine::guarded("Theme Load Error: ", [&] { ThemeLoad(""); });
}

// Opens the loading state that LoaderDisable closes. The player is paused here, and LoaderDisable
// does not resume it: the load paths call PlayAudio themselves before closing.
void LoadSlideshow::loaderEnable() {
  hostCall("DisableFooter", {""});
  world()->clock().setTimeScale(1);
  showLoadingPanels(true);
  if (auto* replay = replayButton()) replay->setActive(false);
  if (engine::AudioSource* p = MusicSelectFromSDCard::player()) p->pause();
  ISLoadingTemplate = true;
}

void LoadSlideshow::LoaderDisable() {
  hostCall("EnableFooter", {""});
  world()->clock().setTimeScale(1);
  if (auto* replay = replayButton()) replay->setActive(false);
  showLoadingPanels(false);
  ISLoadingTemplate = false;
  CleanMomory();
}

void LoadSlideshow::updateList() {
  if (!VideoMakerData::MovieSplitPath) return;
  const std::size_t n = VideoMakerData::MovieSplitPath->size();
  // Cuts the card list to the number of requested paths, 6 sprites for 4 paths becoming 4. The
  // size test matters because resize would otherwise pad a short list with null sprites.
  if (n > 0 && VideoMakerData::Card_GetImages.size() >= n) VideoMakerData::Card_GetImages.resize(n);
}

// ---- Drip originals ----

void LoadSlideshow::DripSetPath(std::string paths) {
  if (paths.empty()) return;
  DripSplitPath = engine::split(paths, '?');
  DripTextureLoad();
}

void LoadSlideshow::DripTextureLoad() {
  stopRoutine("dripRoutine");
  // The list is passed by value, so a later DripSetPath cannot change it under a run that is
  // suspended in a read.
  startRoutine("dripRoutine", dripRoutine(DripSplitPath));
}

// Unlike photoRoutine it stops at the first photo that fails: with three paths and a broken second
// one, one sprite is kept and the theme is not rebuilt. The sprites therefore keep the order and
// index of their paths.
engine::Routine LoadSlideshow::dripRoutine(std::vector<std::string> paths) {
  DripSpriteImage.clear();
  for (const std::string& path : paths) {
    std::shared_ptr<engine::Sprite> sprite;
    engine::Routine read = requestPhoto(path, &sprite);
    co_await read;
    if (!sprite) {
      // The request told the host why; the list stays as far as it got, and the theme is not
      // rebuilt.
      engine::log::error(engine::cat("QRX loadImageTexture ex: ", path));
      co_return;
    }
    DripSpriteImage.push_back(sprite);
  }
  engine::guarded("Theme Load Error: ", [&] { ThemeLoad(""); });
}

}  // namespace orvel
