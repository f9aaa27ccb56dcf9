/*
 * Turns a template record from the host into a running preview. LoadWholeData parses the record,
 * stops the previous load, runs the shared reset and then starts routines that hand over through
 * flags: songStep leads to isSoundLoaded, which photoOrVideoStep polls, and announceLoaded waits
 * for the picture and particle flags before telling the host. The two reset steps registered in
 * awake clear this component's own state and, when leaving for the host, put the portrait layout
 * back. Flags must be cleared before the routines that poll them start, and old routines must be
 * stopped before the reset.
 */
#include "orvel/preview/TemplateLoader.h"
#include "orvel/core/Aspect.h"

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoSurface.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/ShowToast.h"
#include "orvel/preview/LayerManagement.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

TemplateLoader* TemplateLoader::instance = nullptr;

namespace {

// A template may run a song of at most this long; a longer cut is shortened to it.
constexpr double kMaxTemplateSongSeconds = 30.0;

// `filter` tells whether the record names a filter bundle, and the controls at these fixed
// positions follow it. The left one at index 1 is hidden in both cases. The size check lets a
// layout with shorter lists pass without effect.
void showSideControls(bool filter) {
  SetResolution* layout = SetResolution::instance;
  if (!layout) return;
  auto set = [](std::vector<engine::Ref<engine::Object>>& list, std::size_t i, bool on) {
    if (i < list.size())
      if (auto* o = list[i].get()) o->setActive(on);
  };
  set(layout->_RightSideObject, 0, filter);
  set(layout->_RightSideObject, 5, filter);
  set(layout->_LeftSideObject, 0, filter);
  set(layout->_LeftSideObject, 2, filter);
  set(layout->_LeftSideObject, 1, false);
}

}  // namespace

// The registered strings are separate from the C++ identifiers, so renaming a member here does not
// rename it for whoever looks it up by string. Keep the strings, odd spellings included, when
// renaming.
void TemplateLoader::reflect(engine::TypeBuilder<TemplateLoader>& t) {
  t.field("ParticleParent", &TemplateLoader::ParticleParent)
      .field("DefaultParticle", &TemplateLoader::DefaultParticle)
      .field("LayerObject", &TemplateLoader::LayerObject)
      .field("Console", &TemplateLoader::Console)
      .field("_VideoContainer", &TemplateLoader::_VideoContainer)
      .field("_SingleImageContainer", &TemplateLoader::_SingleImageContainer)
      .field("_MultipleImageContainer", &TemplateLoader::_MultipleImageContainer)
      .field("VideoButton", &TemplateLoader::VideoButton)
      .field("VideoEffectParent", &TemplateLoader::VideoEffectParent)
      .field("VideoEffectDefault", &TemplateLoader::VideoEffectDefault)
      .field("SingleImageTemplateParent", &TemplateLoader::SingleImageTemplateParent)
      .field("MultipleImageTemplateParent", &TemplateLoader::MultipleImageTemplateParent)
      .field("_MyLoadingPanel", &TemplateLoader::_MyLoadingPanel)
      .field("templetePreviewLoadingPanel", &TemplateLoader::templetePreviewLoadingPanel)
      .field("FullScreenView", &TemplateLoader::FullScreenView);
  // Methods looked up by name. Most take one string because host messages carry a single argument,
  // with several values joined by '?' or packed as JSON.
  t.method("LoadWholeData", &TemplateLoader::LoadWholeData)
      .method("BackToHome", &TemplateLoader::BackToHome)
      .method("LoadParticle", &TemplateLoader::LoadParticle)
      .method("DestroyParticle", &TemplateLoader::DestroyParticle)
      .method("LoadVideoEffect", &TemplateLoader::LoadVideoEffect)
      .method("RemoveVideoEffect", &TemplateLoader::RemoveVideoEffect)
      .method("ActivateLoadingPanel", &TemplateLoader::ActivateLoadingPanel)
      .method("DeactivateLoadingPanel", &TemplateLoader::DeactivateLoadingPanel)
      .method("FullScreenVideoEditor", &TemplateLoader::FullScreenVideoEditor)
      .method("pauseAndPlayPreview", &TemplateLoader::pauseAndPlayPreview)
      .method("RestartTransactionInPrafab", &TemplateLoader::RestartTransactionInPrafab)
      .method("ChangeImages", &TemplateLoader::ChangeImages)
      .method("ChangeImageTemplate", &TemplateLoader::ChangeImageTemplate)
      .method("ChangeTemplate", &TemplateLoader::ChangeTemplate)
      .method("changeTransitionParticle", &TemplateLoader::changeTransitionParticle)
      .method("LoadFasttransitionWithImage", &TemplateLoader::LoadFasttransitionWithImage)
      .method("WithImage_withoutImage", &TemplateLoader::WithImage_withoutImage)
      .method("defaultTransitionImage", &TemplateLoader::defaultTransitionImage)
      .method("ResetTransitionImage", &TemplateLoader::ResetTransitionImage)
      .method("ResetTemplateImages", &TemplateLoader::ResetTemplateImages)
      .method("resetPhotoStoryImages", &TemplateLoader::resetPhotoStoryImages)
      .method("ResetDripImages", &TemplateLoader::ResetDripImages)
      .method("LoadMultiplePhotoWithBundle", &TemplateLoader::LoadMultiplePhotoWithBundle)
      .method("LoadSinglePhotoWithBundle", &TemplateLoader::LoadSinglePhotoWithBundle);
}

// Publishes the instance and registers the two parts of the reset. The lambdas capture `this`, so
// the steps are members and live no longer than the component.
void TemplateLoader::awake() {
  instance = this;
  resetSteps_[0] = ResetStep(ResetStage::Templates, "templates", [this] { resetTemplates(); });
  resetSteps_[1] =
      ResetStep(ResetStage::BackToMain, "back to main", [this] { resetAfterGoingHome(); });
}

// Clears the pointer only if it still names this component, so a replacement that has already
// woken up is not unregistered by the old one's destruction.
void TemplateLoader::onDestroy() {
  if (instance == this) instance = nullptr;
}

void TemplateLoader::DisableFooter() { hostCall("DisableFooter", {""}, ""); }

void TemplateLoader::EnableFooter() { engine::log::info("EnableFooter"); }

// Switches both loading panels. This component's own references come first; where one is unset,
// the panel held by the settings component or the preview manager is used instead.
void TemplateLoader::showLoadingPanels(bool on) {
  engine::Object* panel = _MyLoadingPanel.get();
  if (!panel)
    if (auto* s = SettingController::instance) panel = s->_MyLoadingPanel.get();
  if (panel) panel->setActive(on);
  engine::Object* preview = templetePreviewLoadingPanel.get();
  if (!preview)
    if (auto* m = TempletePreviewManager::instance) preview = m->templetePreviewLoadingPanel.get();
  if (preview) preview->setActive(on);
}

void TemplateLoader::stopLoadRoutines() {
  // A new template supersedes the load still running: its steps must not finish into the new
  // composition.
  for (const char* name : {"songStep", "photoOrVideoStep", "particleRead", "particleStep",
                           "bundleRoutine", "announceLoaded"})
    stopRoutine(name);
  // The routines are stopped before the data they fill is dropped, so none of them can write into
  // the cleared photo reads or the early particle afterwards.
  stopPhotoRoutines();
  photoReads_.clear();
  dropEarlyParticle();
}

void TemplateLoader::stopPhotoRoutines() {
  // Routines are stopped by the name they were started under. A photo routine started under a new
  // name has to be added here, or it would outlive the load it belongs to.
  for (const char* name : {"singleTemplateRoutine", "singlePhotoRoutine", "multipleTemplateRoutine",
                           "photoChain", "photoWaiter"})
    stopRoutine(name);
}

// ---- The template message ----

void TemplateLoader::LoadWholeData(std::string record) {
  // On an aspect change the user's texts are saved as JSON first, before the reset further down
  // touches the composition.
  ExportController* ec = ExportController::instance;
  if (IsCanvasChange && ec) {
    engine::guarded("ERROR TO GET OLD TEXT : ", [&] {
      jSOn = toJson(EditableTextData{ec->_myTextData_particle, ec->_myTextData_Title});
    });
  }
  std::string error;
  // Parsing comes before anything is stopped or reset, so a refused record leaves the current
  // composition and a load still running as they were.
  auto parsed = parseUserData(record, &error);
  if (!parsed) {
    engine::log::error(engine::cat("Template record refused: ", error));
    return;
  }
  stopLoadRoutines();
  engine::guarded("", [&] { reset(); });
  // resetTemplates clears isDataLoad. If it is still set here, the reset did not get that far, and
  // the new load is not started on top of the old state.
  if (isDataLoad) return;
  isDataLoad = true;

  IsDataLoading = true;
  if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  showLoadingPanels(true);
  DisableFooter();
  if (auto* p = SelectMusic::songPlayer()) p->setLoop(false);
  if (ec) ec->isStorageSound = false;
  // The template song player carries the analysis from now on (the slideshow player, when a
  // slideshow was shown, gives it up).
  if (auto* p = SelectMusic::songPlayer())
    switchSpectrumAnalysis(nullptr, &p->object(), "templater load Spectrolizer class ex :");

  _UserData = *parsed;
  // The record was checked on parsing: its aspect code is one of the known ones.
  if (ec) ec->CurrentSize = parseAspect(_UserData.CurrentSize).value_or(Aspect::Portrait);
  auto& clock = world()->clock();
  // The time scale is put back to 1 so that the new preview does not start at a speed left from
  // the last one.
  clock.setTimeScale(1);
  showSideControls(!_UserData.FilterBundlePath.empty());
  bool layer = isFlagSet(_UserData.IsUserPlusModual);
  if (auto* layers = LayerManagement::instance) layers->EnableLayer();
  setActive(LayerObject, layer);
  if (auto* s = SettingController::instance) setActive(s->_LayerButton, layer);

  if (ec) {
    ec->_IsBundle = true;
    releaseBundle(ec->_currentParticleAssetBundle, BundleRelease::KeepObjects);
  }
  if (auto* s = SettingController::instance) setActive(s->VideoStory, false);
  // Both flags are polled by the routines started below. Left true from the previous template,
  // they would let the photo step run before the new song and the host be told too early.
  if (auto* m = SelectMusic::instance) m->isSoundLoaded = false;
  isImagesOrVideoLoadedComplete = false;

  // Photo decoding starts now and runs alongside the song load; photoOrVideoStep only uses the
  // photos once the song is in.
  if (isFlagClear(_UserData.IsVideo)) photoReads_.start(_UserData.imagesPath);
  startRoutine("songStep", songStep());
  startRoutine("photoOrVideoStep", photoOrVideoStep());
  // A particle template needs both its bundle path and its object name. With either one empty the
  // particle routines are not started, and announceLoaded is told not to wait for them.
  const bool particle = !_UserData.ParticleBundlePath.empty() && !_UserData.PrefabName.empty();
  if (!particle) {
    if (ec) ec->IsParticleRemove = true;
  } else {
    if (ec) ec->IsParticleRemove = false;
    startRoutine("particleRead", readParticleEarly());
    startRoutine("particleStep", particleStep());
  }
  particleStepDone_ = false;
  startRoutine("announceLoaded", announceLoaded(particle));
}

engine::Routine TemplateLoader::announceLoaded(bool particle) {
  // A video effect asked for with the template counts as one of its steps.
  while (!isImagesOrVideoLoadedComplete || (particle && !particleStepDone_) || effectLoading_)
    co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  // The cut's length, held at zero or above: a start of 5 and an end of 20 report 15 seconds. With
  // a background video selected, the recorded length is sent instead.
  const float cut = ec ? std::max(0.0f, ec->endTime - ec->startTime) : 0.0f;
  hostCall("TemplateLoaded",
           {engine::cat(ec && ec->IsSelectedVideo ? SelectVideo::recordedSeconds() : cut)});
}

// ---- The reset ----

void TemplateLoader::BackToHome(std::string) {
  // Running load steps are stopped first, or they could go on placing pieces into the composition
  // that the reset is clearing.
  stopLoadRoutines();
  reset();
}

// Runs the registered reset steps, this component's two among them, and cleans memory afterwards,
// once the steps have let go of what they held.
void TemplateLoader::reset() {
  runResetSteps();
  CleanMomory();
}

// This component's share of each reset. It drops the song fields, photo paths, particle and photo
// templates, and leaves the loading panels on, so whoever resets must see that they are hidden
// again.
void TemplateLoader::resetTemplates() {
  ExportController* ec = ExportController::instance;
  isDataLoad = false;
  setActive(LayerObject, false);
  _UserData.SongPath.clear();
  _UserData.AudioStartTime.clear();
  _UserData.AudioEndTime.clear();
  showLoadingPanels(true);
  IsDataLoading = true;
  world()->clock().setTimeScale(1);
  multipleImagesData.ImagesPath.clear();
  DestroyParticle("");
  engine::guarded("", [&] {
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
    if (auto* o = CurrentSingleImageTemplate.get()) world()->destroy(o);
  });
  // An aspect change keeps the texts the user typed for the template that comes back.
  if (ec && !IsCanvasChange) ec->_myTextData_particle = TextData{};
}

// Acts only while the settings component has BackToMain set, so a reset between two templates
// leaves the layout alone.
void TemplateLoader::resetAfterGoingHome() {
  SettingController* settings = SettingController::instance;
  if (!settings || !settings->BackToMain) return;
  if (SetResolution* layout = SetResolution::instance) {
    if (auto* panel = _MyLoadingPanel.get())
      panel->transform().setRectSize({layout->PortraitViewX, layout->PortraitViewY});
    if (auto* back = layout->_PreviewBack.get())
      back->transform().setRectSize({layout->_PreviewCanvasX, layout->PortraitViewY});
  }
  setActive(FullScreenView, false);
  // Puts the video surface back to its upright, centred portrait base of 720 by 1280. The scale of
  // 1.02 makes it cover about 734 by 1306, slightly past that base on every side.
  if (auto* surface = settings->_VideoSurface.get()) {
    auto& t = surface->transform();
    t.setLocalPosition({0, 0, 0});
    t.setRectSize({720, 1280});
    t.setLocalRotation({});
    t.setLocalScale({1.02f, 1.02f, 1.02f});
  }
  engine::guarded("ERROR : ", [&] { RemoveVideoEffect(""); });
}

// ---- The song step ----

engine::Routine TemplateLoader::songStep() {
  // Waiting one frame lets LoadWholeData finish its own set-up before the song is chosen.
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  SelectMusic* music = SelectMusic::instance;
  // Falls back to the built-in song. Setting isSoundLoaded at the end is essential, since
  // photoOrVideoStep waits for that flag and no song load will follow to set it.
  auto useBuiltIn = [&] {
    if (ec) {
      ec->isStorageSound = false;
      ec->AudioPath.clear();
      // The built-in song plays whole: its cut is the clip, not whatever the last song had.
      ec->startTime = 0;
      ec->endTime = music && music->_myClipDefault
                        ? static_cast<float>(music->_myClipDefault->lengthSeconds())
                        : 0;
    }
    // The same choice is mirrored in the shared state: an empty path and "0" go together for the
    // built-in song.
    if (auto* state = ShowToast::instance) {
      state->AudioPath.clear();
      state->SDCardorDefalt = "0";
    }
    if (music) music->isSoundLoaded = true;
  };
  if (_UserData.SongPath.empty()) {
    useBuiltIn();
    co_return;
  }
  auto s = engine::parseDouble(_UserData.AudioStartTime);
  auto e = engine::parseDouble(_UserData.AudioEndTime);
  if (!s || !e) {
    // A cut that is not a number would leave the song unloaded and the next step waiting for
    // ever: the song counts as failed and the built-in one plays.
    engine::log::error(engine::cat("Song cut '", _UserData.AudioStartTime, "' to '",
                                   _UserData.AudioEndTime,
                                   "' is not a number: playing the built-in song"));
    useBuiltIn();
    co_return;
  }
  // Limits the cut to 30 seconds from its start: 12 to 50 becomes 12 to 42, while 5 to 20 stays as
  // it is.
  double end = (*e - *s < kMaxTemplateSongSeconds) ? *e : *s + kMaxTemplateSongSeconds;
  engine::guarded("", [&] {
    if (!music) throw std::runtime_error("no song component");
    // The song request is one string, path?start?end, with the end already limited. The second
    // argument is true unless the record's video flag is clear.
    music->LoadMySound(engine::cat(_UserData.SongPath, "?", *s, "?", end),
                       !isFlagClear(_UserData.IsVideo));
    if (ec) ec->isStorageSound = true;
  });
}

// ---- Photos or video ----

engine::Routine TemplateLoader::photoOrVideoStep() {
  // Polls once a frame until the song is in. The instance is looked up again each time, so a music
  // component that appears later is still found.
  while (!(SelectMusic::instance && SelectMusic::instance->isSoundLoaded))
    co_await engine::nextFrame();
  DisableFooter();
  if (isFlagClear(_UserData.IsVideo)) {
    setActive(_VideoContainer, false);
    setActive(VideoEffectParent, false);
    setActive(_SingleImageContainer, true);
    setActive(_MultipleImageContainer, true);
    const std::vector<std::string>& paths = _UserData.imagesPath;
    if (!paths.empty()) {
      engine::guarded("ERROR LoadSinglePhotoWithBundle === ", [&] {
        // A single photo takes the single-image template with its filter only when the
        // IsUserPlusModual flag is set. One photo without the flag goes through the multiple-image
        // path, like two or more.
        if (paths.size() == 1 && isFlagSet(_UserData.IsUserPlusModual)) {
          LoadSinglePhotoWithBundle(engine::cat(paths[0], "?", _UserData.FilterBundlePath, "?",
                                                _UserData.FilterPrefabName));
          return;
        }
        // Paths are appended, which relies on resetTemplates having emptied the list; otherwise
        // photos of the previous template would come first.
        for (const std::string& path : paths) multipleImagesData.ImagesPath.push_back(path);
        multipleImagesData.TransitionBundlePath = _UserData.TransitionBundlePath;
        multipleImagesData.TransitionPrefabName = _UserData.TransitionPrefabName;
        LoadMultiplePhotoWithBundle(toJson(multipleImagesData));
      });
      co_return;
    }
    // No photos (a particle-only template): the composition is in place already.
    photosInPlace();
    showLoadingPanels(false);
    CleanMomory();
  } else if (isFlagSet(_UserData.IsVideo)) {
    // The zoom limit is the height of the current aspect, so it has to be set again for each video
    // template.
    if (auto* s = SettingController::instance)
      s->MaxZoom = static_cast<float>(aspectInfo(currentAspect()).height);
    hostCall("CroppingSizeIs", {_UserData.CurrentSize}, "ERROR ");
    setActive(_VideoContainer, true);
    setActive(VideoEffectParent, true);
    setActive(_SingleImageContainer, false);
    setActive(_MultipleImageContainer, false);
    if (auto* s = SettingController::instance) {
      setActive(s->_VideoPositionBtnParent, true);
      setActive(s->_SettingButton, true);
      setActive(s->_LayerButton, true);
    }
    // An effect the user already has in use is kept and pointed at the texture of the new aspect;
    // without one, the default effect is used.
    pointEffectAtVideoTexture(CurrentVideoEffect ? CurrentVideoEffect.get()
                                                 : VideoEffectDefault.get());
    engine::guarded("ERROR LoadVideoProcess === ", [&] {
      SelectVideo* video = SelectVideo::instance;
      if (!video) throw std::runtime_error("no background video component");
      // The video request is path?start?end, the same form as the song's.
      video->LoadVideoProcess(engine::cat(_UserData.VideoPath, "?", _UserData.videoStartPosition,
                                          "?", _UserData.videoEndPosition),
                              false);
    });
  }
}

// ---- Loading panels and the full-screen view ----

void TemplateLoader::ActivateLoadingPanel(std::string) {
  // The song is muted rather than paused, so its position keeps moving behind the panel.
  // DeactivateLoadingPanel is the counterpart that restores the sound.
  showLoadingPanels(true);
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
}

void TemplateLoader::DeactivateLoadingPanel(std::string) {
  showLoadingPanels(false);
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
}

// Enlarges the loading panel to the full-screen size so that it covers the wider view.
// resetAfterGoingHome puts the portrait size back and hides the view.
void TemplateLoader::FullScreenVideoEditor(std::string) {
  SetResolution* layout = SetResolution::instance;
  if (layout)
    if (auto* panel = _MyLoadingPanel.get())
      panel->transform().setRectSize({layout->fullportraitViewX, layout->fullportraitViewY});
  setActive(FullScreenView, true);
}

// Host entry to the same toggle the settings component uses, with the main preview's replay button
// as the one shown while paused.
void TemplateLoader::pauseAndPlayPreview() {
  if (auto* s = SettingController::instance) s->pauseToggle(s->ReplayButton_MainPreview.get());
}

}  // namespace orvel
