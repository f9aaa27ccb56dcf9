/*
 * Loads a slideshow theme from a bundle for a record given as text, and swaps it for another on
 * request. LoadDripTheme parses the record, prepares the preview screen and the players and starts
 * loading the music; changeDripTheme loads no music and changes only the theme. Both hand over to
 * the routine loadDripBundle, which waits for the sound, removes the old theme, places the new one
 * and tells the host about a failure. They share one routine name, so a new request replaces one
 * still running.
 */
#include "orvel/slideshow/LoadDripData.h"

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"
#include "orvel/slideshow/LoadSlideshow.h"
#include "orvel/slideshow/MusicSelectFromSDCard.h"
#include "orvel/slideshow/SlideshowTheme.h"

namespace orvel {

LoadDripData* LoadDripData::instance = nullptr;

void LoadDripData::reflect(engine::TypeBuilder<LoadDripData>& t) {
  t.field("ResetDripTheme", &LoadDripData::ResetDripTheme);
  t.method("LoadDripTheme", &LoadDripData::LoadDripTheme)
      .method("changeDripTheme", &LoadDripData::changeDripTheme);
}

void LoadDripData::awake() { instance = this; }

void LoadDripData::onDestroy() {
  if (instance == this) instance = nullptr;
}

void LoadDripData::LoadDripTheme(std::string record) {
  world()->clock().setTimeScale(1);
  // Cleared first, so a record that fails to parse leaves empty paths and not those of the
  // previous one; the check for empty paths further down then reports the parse error.
  DripSlideshowData = SlideShowUserData{};
  std::string error;
  if (auto parsed = parseSlideShowUserData(record, &error))
    DripSlideshowData = *parsed;
  else
    engine::log::error(engine::cat("QRX Json EX : ", error));
  if (TemplateLoader* loader = TemplateLoader::instance) loader->BackToHome("");
  ShowToast* state = ShowToast::instance;
  SettingController* settings = SettingController::instance;
  startComposition(CompositionKind::Drip);
  if (settings) settings->BackToMain = false;
  if (SetResolution* layout = SetResolution::instance) {
    setActive(layout->_BackSupport, false);
    for (std::size_t i : {0u, 5u})
      if (i < layout->_RightSideObject.size()) setActive(layout->_RightSideObject[i], false);
    for (std::size_t i : {0u, 1u, 2u})
      if (i < layout->_LeftSideObject.size()) setActive(layout->_LeftSideObject[i], false);
  }
  if (settings) setActive(settings->_LayerButton, false);
  engine::AudioSource* song = SelectMusic::songPlayer();
  engine::AudioSource* slideshow = MusicSelectFromSDCard::player();
  if (song) song->object().setActive(false);
  if (slideshow) {
    slideshow->object().setActive(true);
    slideshow->setEnabled(true);
  }
  // The spectrum analysis follows the sound from the song player to the slideshow player; either
  // may be absent and is then passed as null.
  switchSpectrumAnalysis(song ? &song->object() : nullptr,
                         slideshow ? &slideshow->object() : nullptr,
                         "LoadDripTheme Spectrolizer ex : ");
  LoadSlideshow* loader = LoadSlideshow::instance;
  if (loader) loader->loaderEnable();
  if (settings)
    if (auto* replay = settings->ReplayButton_MainPreview.get()) replay->setActive(false);
  engine::guarded("LoadDripTheme Ex : ", [&] {
    if (settings)
      if (auto* particle = settings->_CurrentParticle.get()) world()->destroy(particle);
  });
  destroySlideshowTheme(*world());
  if (DripSlideshowData.SongPath.empty() && DripSlideshowData.DripBundlePath.empty()) {
    // Nothing to load: the host hears why instead of waiting on the loading panel.
    reportLoadFailure("drip", "",
                      error.empty() ? "the drip record names no song and no theme" : error);
    return;
  }
  if (state) state->AudioPath = DripSlideshowData.SongPath;
  if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) music->LoadMovieMusic();
  // Stops a load still under way; otherwise two routines could be placing themes at the same time.
  stopRoutine("loadDripBundle");
  startRoutine("loadDripBundle",
               loadDripBundle(DripSlideshowData.DripBundlePath, DripSlideshowData.DripPrefabName));
}

void LoadDripData::changeDripTheme(std::string bundleAndName) {
  world()->clock().setTimeScale(1);
  if (MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance) music->stopPlayer();
  if (LoadSlideshow* loader = LoadSlideshow::instance) loader->loaderEnable();
  // The part before the first question mark is the bundle path and the next part the object name:
  // "a?b" gives a and b. Without a question mark the name is empty, and parts after the second are
  // ignored.
  auto fields = engine::split(bundleAndName, '?');
  stopRoutine("loadDripBundle");
  startRoutine("loadDripBundle",
               loadDripBundle(fields.empty() ? "" : fields[0], fields.size() > 1 ? fields[1] : ""));
}

// The strings are taken by value because the routine goes on after its caller has returned;
// references to the caller's strings would dangle by then.
engine::Routine LoadDripData::loadDripBundle(std::string bundlePath, std::string bundleName) {
  co_await engine::nextFrame();
  MusicSelectFromSDCard* music = MusicSelectFromSDCard::instance;
  while (!music || !music->isSoundLoaded) {
    co_await engine::nextFrame();
    // Read again after each frame, since the component may be created or destroyed while the
    // routine is suspended.
    music = MusicSelectFromSDCard::instance;
  }
  PlacementRequest how = themePlacement(*world());
  how.bundlePath = bundlePath;
  how.objectName = bundleName;
  // The wait above can span many frames, and changeDripTheme does not remove the old theme itself,
  // so on that path this is where it goes.
  destroySlideshowTheme(*world());
  Placement placed;
  engine::Routine placing = placeTemplate(world(), how, themeSlot(), &placed);
  co_await placing;
  ShowToast* state = ShowToast::instance;
  if (placed.placed()) {
    if (state) state->SpamMovieTheme = placed.object;
  } else {
    engine::log::error(engine::cat(" EX Re Download Theme: ", placed.error));
    reportLoadFailure("drip", bundlePath, placed.error);
  }
  // Music starts after a successful placement and also after a failed one, unless the failure is
  // Open.
  if (placed.failure != Placement::Failure::Open)
    if (music) music->PlayAudio();
  if (PreviewManager* pm = PreviewManager::instance) pm->Load_9_16();
  releaseBundle(placed.bundle, BundleRelease::KeepObjects);
  // Reached whether or not the theme was placed, so the loader is taken down after a failed
  // placement too.
  if (LoadSlideshow* loader = LoadSlideshow::instance) loader->LoaderDisable();
  if (state && state->showPreview)
    hostCall("SlideshowLoaded", {engine::cat(state->totalThemeTime)});
  co_await engine::nextFrame();
  CleanMomory();
}

}  // namespace orvel
