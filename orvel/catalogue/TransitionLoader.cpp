/*
 * Builds a fast transition preview from a host record: a song, the user's photos and a template
 * out of a bundle. The work runs as a chain of routines: LoadSound sets isSoundLoaded, LoadImages
 * waits for that flag and starts photoChain, and the last photo calls ChangeTransition, which
 * starts templateRoutine. The export state is filled along the way with the clip, the photos, the
 * bundle and the length. Messages are checked before anything is changed, and a new load stops the
 * routines of the one before. DestroyFastTransition undoes the whole and is also registered as a
 * reset step.
 */
#include "orvel/catalogue/TransitionLoader.h"

#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Canvas.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureRequest.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/SongCut.h"
#include "orvel/catalogue/FastTransitionRoots.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/preview/PhotoRequest.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace Lumo::FastTransition {

using orvel::ExportController;

TransitionLoader* TransitionLoader::instance = nullptr;

namespace {

// Only logs, and the load goes on either way. The error_code form of exists does not throw, so a
// path that cannot be examined is logged as not existing.
void logFileExists(const char* what, const std::string& path) {
  std::error_code err;
  bool exists = std::filesystem::exists(path, err);
  engine::log::info(engine::cat(what, exists ? " exists: " : " does not exist: ", path));
}

// Parsing alone is not enough: a code can name a known aspect for which templates carry no
// variant, and that is turned down too.
bool isVariantCode(const std::string& code) {
  const std::optional<orvel::Aspect> aspect = orvel::parseAspect(code);
  return aspect && orvel::hasTemplateVariant(*aspect);
}

// Names the routines of one load, so that a new message stops the previous load's.
constexpr const char* kRoutines[] = {"LoadSound", "LoadImages", "photoChain", "templateRoutine"};

}  // namespace

void TransitionLoader::reflect(engine::TypeBuilder<TransitionLoader>& t) {
  using T = TransitionLoader;
  // State is registered under the member names, so renaming a member means changing its string
  // here as well.
  t.field("TransitionParent", &T::TransitionParent)
      .field("_CurrentTemplateData", &T::_CurrentTemplateData)
      .field("_FastTransitionAudio", &T::_FastTransitionAudio)
      .field("isSoundLoaded", &T::isSoundLoaded)
      .field("isSoundPlaying", &T::isSoundPlaying)
      .field("isFoundTiming", &T::isFoundTiming)
      .field("CurrentSoundTime", &T::CurrentSoundTime)
      .field("StartAudioTime", &T::StartAudioTime)
      .field("EndAudioTime", &T::EndAudioTime)
      .field("ImageCounter", &T::ImageCounter)
      .field("AllImageLoadingDone", &T::AllImageLoadingDone);
  // These methods take part in calls by name; the routines and the song timing helpers stay
  // internal.
  t.method("TransitionData", &T::TransitionData)
      .method("ChangeSound", &T::ChangeSound)
      .method("ChangeImages", &T::ChangeImages)
      .method("ChangeTransition", &T::ChangeTransition)
      .method("LoadImageBack", &T::LoadImageBack)
      .method("DestroyFastTransition", &T::DestroyFastTransition)
      .method("PlaySound", &T::PlaySound)
      .method("StopSound", &T::StopSound);
}

void TransitionLoader::awake() {
  instance = this;
  // The step captures this and runs DestroyFastTransition at the Templates stage, so a general
  // reset also takes down a fast transition.
  resetStep_ = orvel::ResetStep(orvel::ResetStage::Templates, "fast transition",
                                [this] { DestroyFastTransition(); });
}

void TransitionLoader::onDestroy() {
  // Cleared only while it still points here, so that destroying an older loader does not drop a
  // newer one that has taken its place.
  if (instance == this) instance = nullptr;
}

// The one way out for a bad message: it reports the reason and changes nothing, so callers return
// right after it and must call it before they touch any state.
void TransitionLoader::refuse(const std::string& why) {
  orvel::reportLoadFailure("fastTransition", "", why);
}

// ---- Start ----

void TransitionLoader::TransitionData(std::string json) {
  std::string error;
  std::optional<transitionData> record = parseTransitionData(json, &error);
  // Refused before the reset: a record that cannot play leaves the preview as it is.
  if (!record) return refuse(engine::cat("transitionData: ", error));
  // LoadImages would have no first photo to start from.
  if (record->Images.empty()) return refuse("Images: no photos");
  if (!isVariantCode(record->Size))
    return refuse(engine::cat("Size: '", record->Size, "' is not an aspect code 0, 1 or 2"));
  if (record->TransitionPath.empty() || record->TransitionPrefabName.empty())
    return refuse(record->TransitionPath.empty() ? "TransitionPath: empty"
                                                 : "TransitionPrefabName: empty");
  // The song text is parsed here for its check and its times; the same text is split again in
  // LoadSound, which relies on this check having passed.
  std::string why;
  std::optional<SoundTiming> timing = parseSoundData(record->SoundData, &why);
  if (!timing) return refuse(why);
  if (auto* loader = orvel::TemplateLoader::instance)
    engine::guarded("", [&] { loader->BackToHome(""); });
  // Stopped before FastTransitionData is replaced, since the running routines read their photo
  // paths and template name from it after each wait.
  for (const char* name : kRoutines) stopRoutine(name);
  isSoundLoaded = false;
  FastTransitionData = *record;
  applySoundTiming(*timing);
  ExportController* ec = ExportController::instance;
  // The code was parsed by isVariantCode above, so the Portrait fallback only satisfies the
  // optional.
  if (ec)
    ec->CurrentSize = orvel::parseAspect(FastTransitionData.Size).value_or(orvel::Aspect::Portrait);
  orvel::startComposition(orvel::CompositionKind::FastTransition);

  orvel::SettingController* settings = orvel::SettingController::instance;
  orvel::TemplateLoader* loader = orvel::TemplateLoader::instance;
  if (settings) {
    for (auto* ref :
         {&settings->VideoStory, &settings->_VideoPositionBtnParent, &settings->_SettingButton,
          &settings->_LayerButton, &settings->_FavouriteButton})
      orvel::setActive(*ref, false);
  }
  if (loader)
    for (auto* ref : {&loader->_VideoContainer, &loader->_SingleImageContainer,
                      &loader->_MultipleImageContainer})
      orvel::setActive(*ref, false);
  if (orvel::SetResolution* layout = orvel::SetResolution::instance) {
    auto hide = [](std::vector<engine::Ref<engine::Object>>& list,
                   std::initializer_list<std::size_t> entries) {
      // Entries are positions in the layout's lists; a list shorter than expected is skipped over
      // rather than read past its end.
      for (std::size_t i : entries)
        if (i < list.size()) orvel::setActive(list[i], false);
    };
    hide(layout->_RightSideObject, {0, 5});
    hide(layout->_LeftSideObject, {0, 1, 2});
    // The 4:5 and square projectors and the loading panel take the layout's preview area.
    float h = layout->_myPreviewHeight;
    float w = 0;
    if (engine::Canvas* canvas = layout->_ControlCanvas.get())
      w = canvas->object().transform().rectSize().x;
    if (orvel::Projector* p = orvel::Projector::instance) {
      // The largest 4:5 area that fits width w and height h. With w 720 and h 1000, the full
      // height would need a width of 800, so the width decides and gives 720 by 900. With h 800
      // the needed 640 fits, giving 640 by 800.
      if (auto* insta = p->PreviewProjector_720X900.get())
        insta->transform().setRectSize(h * 80 / 100 > w ? engine::Vec2{w, w * 125 / 100}
                                                        : engine::Vec2{h * 80 / 100, h});
      if (auto* square = p->PreviewProjector_720X720.get()) square->transform().setRectSize({w, w});
    }
    if (loader)
      if (auto* panel = loader->_MyLoadingPanel.get())
        panel->transform().setRectSize({w, layout->PortraitViewY});
  }
  // The other song player is switched off so that two songs do not play at once. This loader's own
  // player has to be switched on at each start because DestroyFastTransition switches its object
  // off.
  if (auto* song = orvel::SelectMusic::songPlayer()) song->object().setActive(false);
  orvel::setActive(_FastTransitionAudio, true);

  // The song goes first: LoadSound clears isSoundLoaded, and LoadImages then waits for it. False
  // means no replay when the song is in, as templateRoutine starts the sound once the template is
  // there.
  LoadSound(false);
  startRoutine("LoadImages", LoadImages());
}

// Accepts a path alone or a path with both times. "a.mp3" gives an untimed song, "a.mp3?5?12" a
// cut from 5 to 12 seconds, and "a.mp3?5" is refused because a start without an end has no
// meaning. On refusal the reason is written to why and the result is empty, without touching the
// loader.
std::optional<TransitionLoader::SoundTiming> TransitionLoader::parseSoundData(
    const std::string& soundData, std::string* why) {
  std::vector<std::string> parts = engine::split(soundData, '?');
  if (parts.empty() || parts[0].empty()) {
    *why = "SoundData: no song path";
    return std::nullopt;
  }
  if (parts.size() == 2 || parts.size() > 3) {
    *why = engine::cat("SoundData: '", soundData, "' is neither a path nor path?start?end");
    return std::nullopt;
  }
  SoundTiming timing{parts[0]};
  if (parts.size() == 3) {
    auto s = engine::parseDouble(parts[1]);
    auto e = engine::parseDouble(parts[2]);
    // An end equal to the start is refused too, since the loop would have no length.
    if (!s || !e || *s < 0 || *e <= *s) {
      *why = engine::cat("SoundData: '", soundData,
                         "' needs a start of 0 or more and an end after it (seconds)");
      return std::nullopt;
    }
    timing.timed = true;
    timing.start = static_cast<float>(*s);
    timing.end = static_cast<float>(*e);
  }
  return timing;
}

// Must run before LoadSound, which reads isFoundTiming to choose the range to decode. For an
// untimed song the earlier start and end stay until soundRoutine learns the clip's length and sets
// them.
void TransitionLoader::applySoundTiming(const SoundTiming& timing) {
  isFoundTiming = timing.timed;
  if (!timing.timed) return;
  StartAudioTime = timing.start;
  EndAudioTime = timing.end;
  if (ExportController* ec = ExportController::instance) {
    ec->_FastTransitionAudioStartTime = StartAudioTime;
    ec->_FastTransitionAudioEndTime = EndAudioTime;
  }
}

// ---- Song ----

void TransitionLoader::LoadSound(bool isPlayable) {
  // Cleared before the routine starts, so a LoadImages started after this call cannot take the
  // previous song's flag for its own.
  isSoundLoaded = false;
  if (auto* loader = orvel::TemplateLoader::instance)
    orvel::setActive(loader->_MyLoadingPanel, true);
  // The first part exists and is not empty because SoundData is stored only after parseSoundData
  // has accepted it.
  std::string path = engine::split(FastTransitionData.SoundData, '?')[0];
  // A timed song loops over its cut alone: only that is decoded, the preview and the export
  // share it. Without times the whole song is the loop.
  const engine::AudioRange keep =
      isFoundTiming ? orvel::songCutRange(StartAudioTime, EndAudioTime) : engine::AudioRange{};
  startRoutine("LoadSound", soundRoutine(path, isPlayable, keep));
}

engine::Routine TransitionLoader::soundRoutine(std::string path, bool isPlayable,
                                               engine::AudioRange keep) {
  // The old song is paused while the new one is read, which can take many frames.
  if (auto* player = _FastTransitionAudio.get()) player->pause();
  std::shared_ptr<engine::AudioClipRequest> request =
      engine::AudioClipRequest::get("file://" + path, keep);
  auto wait = engine::request(request);
  co_await wait;
  ExportController* ec = ExportController::instance;
  if (!request->error().empty()) orvel::reportLoadFailure("song", path, request->error());
  // A failed request is thrown inside the guard to skip the whole set-up at once. The previous
  // clip then stays in place, and the steps after the guard still run.
  engine::guarded("Fast transition song failed: ", [&] {
    if (!request->error().empty()) throw std::runtime_error(request->error());
    _myClip = request->clip();
    if (ec) {
      ec->_FastTransitionAudio = _myClip;
      ec->_FastTransitionAudioPath = path;
    }
    if (auto* player = _FastTransitionAudio.get()) player->setClip(_myClip);
    // Without given times the loop is the whole clip, known only now: a song of 30 seconds gets
    // start 0 and end 30.
    if (!isFoundTiming) {
      StartAudioTime = 0;
      EndAudioTime = static_cast<float>(_myClip->lengthSeconds());
      if (ec) {
        ec->_FastTransitionAudioStartTime = StartAudioTime;
        ec->_FastTransitionAudioEndTime = EndAudioTime;
      }
    }
    // Set for ChangeSound, where no template load follows that would hide the panel and start
    // playback. Otherwise the panel stays up for the photos and the template.
    if (isPlayable) {
      if (auto* loader = orvel::TemplateLoader::instance)
        orvel::setActive(loader->_MyLoadingPanel, false);
      if (auto* settings = orvel::SettingController::instance) settings->OnReplayClick();
    }
  });
  orvel::hostCall("EnableFooter", {""});
  // Set after a failure as well: LoadImages waits on this flag, and a missing song would otherwise
  // hold back the photos and the template for good.
  isSoundLoaded = true;
  orvel::CleanMomory();
}

// ---- Photos ----

engine::Routine TransitionLoader::LoadImages() {
  while (!isSoundLoaded) co_await engine::nextFrame();
  // The counter and the photo list start over together, so photos of an earlier load are not mixed
  // with the new ones.
  ImageCounter = 0;
  AllImageLoadingDone = false;
  if (ExportController* ec = ExportController::instance) ec->_FastTransitionUserImages.clear();
  if (auto* loader = orvel::TemplateLoader::instance)
    orvel::setActive(loader->_MyLoadingPanel, true);
  // The template on screen may still be playing its song; PlaySound starts it again at the end of
  // templateRoutine.
  StopSound();
  if (FastTransitionData.Images.empty()) {
    engine::log::error("Fast transition without photos: the photo step does not start");
    co_return;
  }
  startRoutine("photoChain", LoadPhotoFromSdcard(FastTransitionData.Images[0]));
}

// Adds one photo after those already held. With three photos loaded the counter goes from 3 to 4,
// which is past the list, so the chain ends at once and the template is placed again with four
// photos.
void TransitionLoader::LoadImageBack(std::string path) {
  startRoutine("photoChain", LoadPhotoFromSdcard(path));
}

engine::Routine TransitionLoader::LoadPhotoFromSdcard(std::string path) {
  // One photo after another: each step runs the next when its photo is in.
  for (;;) {
    logFileExists("Fast transition photo", path);
    // Declared inside the loop so that it is empty before each read; a failed read cannot add the
    // previous photo a second time.
    std::shared_ptr<engine::Sprite> photo;
    auto read = orvel::requestPhoto(path, &photo);
    co_await read;
    if (photo)
      if (ExportController* ec = ExportController::instance)
        ec->_FastTransitionUserImages.push_back(photo);
    // Counts attempts, not successes. With three paths and an unreadable second one it still
    // reaches 3 and the chain finishes, while the export state holds two photos.
    ImageCounter += 1;
    const auto& paths = FastTransitionData.Images;
    if (static_cast<std::size_t>(ImageCounter) < paths.size()) {
      path = paths[static_cast<std::size_t>(ImageCounter)];
      continue;
    }
    AllImageLoadingDone = true;
    // Sent with two parts on purpose: that form only starts templateRoutine. A form with a song
    // would stop this routine and load the photos again, without end.
    ChangeTransition(engine::cat(FastTransitionData.TransitionPath, "?",
                                 FastTransitionData.TransitionPrefabName));
    engine::log::info("All Images Loaded Success");
    co_return;
  }
}

void TransitionLoader::ChangeImages(std::string paths) {
  std::vector<std::string> list = engine::split(paths, '?');
  std::erase(list, std::string{});
  if (list.empty()) return refuse("ChangeImages: no photo paths");
  FastTransitionData.Images = list;
  for (const char* name : kRoutines) stopRoutine(name);
  startRoutine("LoadImages", LoadImages());
}

// ---- Song changes ----

void TransitionLoader::ChangeSound(std::string soundData) {
  std::string why;
  std::optional<SoundTiming> timing = parseSoundData(soundData, &why);
  if (!timing) return refuse(why);
  FastTransitionData.SoundData = soundData;
  // The photos and the template stay as they are; only the song is read again, and LoadSound(true)
  // replays the preview when it is in.
  applySoundTiming(*timing);
  StopSound();
  LoadSound(true);
}

// ---- Template ----

void TransitionLoader::ChangeTransition(std::string text) {
  // Takes two, three or five parts. "t.bundle?Wipe" keeps the current song, "t.bundle?Wipe?s.mp3"
  // brings an untimed one, and "t.bundle?Wipe?s.mp3?2?8" brings a cut, rebuilt below as
  // "s.mp3?2?8". Four parts would be a start without an end.
  std::vector<std::string> parts = engine::split(text, '?');
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
    return refuse(engine::cat("ChangeTransition: '", text, "' is not bundle path?object name"));
  if (parts.size() == 4 || parts.size() > 5)
    return refuse(engine::cat("ChangeTransition: '", text,
                              "' is bundle path?object name, then ?song path or ?song?start?end"));
  std::string sound = FastTransitionData.SoundData;
  if (parts.size() == 3) sound = parts[2];
  if (parts.size() == 5) {
    sound = engine::cat(parts[2], "?", parts[3], "?", parts[4]);
    engine::log::info(engine::cat("New Sound Data === ", sound));
  }
  std::string why;
  std::optional<SoundTiming> timing = parseSoundData(sound, &why);
  // Only a song that came with this message is judged; all refusals lie above the first
  // assignment, so a bad message leaves the stored record whole.
  if (parts.size() > 2 && !timing) return refuse(why);
  FastTransitionData.SoundData = sound;
  FastTransitionData.TransitionPath = parts[0];
  FastTransitionData.TransitionPrefabName = parts[1];
  if (parts.size() > 2) {
    applySoundTiming(*timing);
    // The older routines go first, because a song routine still waiting could set isSoundLoaded
    // for the wrong song.
    for (const char* name : kRoutines) stopRoutine(name);
    isSoundLoaded = false;
    LoadSound(false);
    // The photo routine ends by coming back here with two parts.
    startRoutine("LoadImages", LoadImages());
    return;
  }
  // With two parts nothing is stopped here, as photoChain may itself be the caller and has to run
  // to its end.
  startRoutine("templateRoutine", templateRoutine(parts[0], parts[1]));
}

engine::Routine TransitionLoader::templateRoutine(std::string path, std::string name) {
  ExportController* ec = ExportController::instance;
  logFileExists("Fast transition bundle", path);
  orvel::PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = TransitionParent.get();
  // A template that does not come leaves the one on screen, its bundle and its running time.
  orvel::PlacementSlot slot{&instance_, &CurrentFastTransition, orvel::BundleRelease::KeepObjects};
  orvel::Placement placement;
  engine::Routine place = orvel::placeTemplate(world(), request, slot, &placement);
  co_await place;
  bool placed = placement.placed();
  if (!placed) {
    if (placement.failure == orvel::Placement::Failure::Open)
      engine::log::error("TRANSITION LOADER Bundle file loaded from storage but cannot generate.");
    orvel::reportLoadFailure("transition", path, placement.error);
  } else {
    if (ec) {
      ec->_CurrentFastTransitionBundle = CurrentFastTransition;
      ec->_CurrentFastTransitionPrefabname = name;
    }
    // setUpTemplate throws when the object has no TemplateData; the guard turns that into false,
    // and the load is reported as failed although the object was placed.
    placed = engine::guarded("Fast transition template not set up: ",
                             [&] { setUpTemplate(*placement.instance); });
    if (!placed)
      orvel::reportLoadFailure("transition", path,
                               engine::cat("template object '", name, "' has no TemplateData"));
  }
  // Done on failure too, so the loading panel does not stay over the preview.
  if (auto* loader = orvel::TemplateLoader::instance) {
    orvel::setActive(loader->_MyLoadingPanel, false);
    loader->IsDataLoading = false;
  }
  PlaySound();
  Trelvo::TemplateData* data = _CurrentTemplateData.get();
  // After a failed placement this is still the length of the template left on screen. It is 0 when
  // there is none or when the new one has no TemplateData.
  const float length = data ? data->runningTime() : 0;
  if (ec) ec->VideoLenght = length;
  if (auto* bar = orvel::SeekbarManager::instance) bar->StartSeekBaars(length);
  // The host's sign that the preview is whole (a LoadFailed came first when it is not).
  if (placed) orvel::hostCall("TemplateLoaded", {engine::cat(length)});
  orvel::CleanMomory();
}

void TransitionLoader::setUpTemplate(engine::Object& made) {
  ExportController* ec = ExportController::instance;
  auto* data = made.getComponent<Trelvo::TemplateData>();
  // Stored before the check, so a template without data clears the pointer rather than leaving it
  // on the previous template.
  _CurrentTemplateData = data;
  if (!data) throw std::runtime_error("the template has no TemplateData");
  const orvel::Aspect aspect = orvel::currentAspect();
  if (auto* pm = orvel::PreviewManager::instance) pm->PreviewLoader(aspect);
  data->showOnly(aspect);
  // A variant without slots is shown without the user's photos. The list is complete by now
  // because photoChain calls for the template only after its last photo.
  if (Trelvo::TransitionData* slots = data->slots(aspect); slots && ec)
    slots->distribute(ec->_FastTransitionUserImages);
}

// The destroy call is guarded so that both references are cleared even when it fails. The bundle
// is left to the caller.
void TransitionLoader::removeTemplate() {
  engine::guarded("", [&] {
    if (engine::Object* old = instance_.get()) world()->destroy(old);
  });
  instance_ = nullptr;
  _CurrentTemplateData = nullptr;
}

// ---- Song loop, replay, reset ----

void TransitionLoader::PlaySound() {
  engine::guarded("Fast transition song not played: ", [&] {
    song_.play(_FastTransitionAudio.get(), StartAudioTime, EndAudioTime);
    // Set after play has returned, so a player that throws leaves the flag as it was.
    isSoundPlaying = true;
    CurrentSoundTime = StartAudioTime;
  });
}

void TransitionLoader::restartTemplate() {
  engine::Object* o = instance_.get();
  if (!o) return;
  o->setActive(false);
  o->setActive(true);
  // Shown again, an animator would go on where it stopped: every variant starts over.
  if (Trelvo::TemplateData* data = _CurrentTemplateData.get())
    for (auto* ref : {&data->PortraitAnimator, &data->InstaPortraitAnimator, &data->SquareAnimator,
                      &data->LandscapeAnimator})
      if (auto* animator = dynamic_cast<engine::Animator*>(ref->get());
          animator && animator->controller && !animator->controller->states().empty())
        animator->play(animator->controller->states()[animator->controller->defaultState()].name);
}

void TransitionLoader::StopSound() {
  // The loop is ended before the player, so update no longer advances it. CurrentSoundTime keeps
  // its last value until the next PlaySound.
  song_.stop();
  isSoundPlaying = false;
  engine::guarded("", [&] {
    if (auto* player = _FastTransitionAudio.get()) player->stop();
  });
}

void TransitionLoader::update() {
  // The loop's own state decides, not isSoundPlaying, which is only a flag for readers. The loop
  // moves by frame time and returns the new position.
  if (!song_.playing()) return;
  CurrentSoundTime = song_.advance(_FastTransitionAudio.get(), world()->clock().deltaTime());
}

void TransitionLoader::DestroyFastTransition() {
  // Routines stop first; one that woke later would set a clip or place a template after the
  // clean-up.
  for (const char* name : kRoutines) stopRoutine(name);
  StopSound();
  if (auto* player = _FastTransitionAudio.get()) {
    player->object().setActive(false);
    // The player lets go of the clip before the loader drops its own reference.
    player->setClip(nullptr);
  }
  _myClip = nullptr;
  // The instance is removed before its bundle is released, and the handle is cleared so that a
  // second call finds nothing to release.
  removeTemplate();
  orvel::releaseBundle(CurrentFastTransition, orvel::BundleRelease::KeepObjects);
  CurrentFastTransition = nullptr;
  // Only a fast transition hands the kind back; a reset during another composition must not change
  // what that one has set.
  if (orvel::currentCompositionKind() == orvel::CompositionKind::FastTransition)
    orvel::startComposition(orvel::CompositionKind::Template);
  if (ExportController* ec = ExportController::instance) {
    ec->_FastTransitionAudio = nullptr;
    ec->_CurrentFastTransitionBundle = nullptr;
    ec->_FastTransitionUserImages.clear();
  }
}

}  // namespace Lumo::FastTransition
