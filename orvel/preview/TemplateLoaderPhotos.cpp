// The template loader's photo templates: the user's photos in a single-image (filter) or
// multiple-image (transition) template, replacing photos and templates, the reset buttons and the
// intro indicators.
#include "orvel/preview/TemplateLoader.h"

#include <filesystem>
#include "engine/anim/Animator.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureRequest.h"
#include "engine/render/UiImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/PhotoRequest.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

// ---- Photos in single-image (filter) and multiple-image (transition) templates ----

namespace {

// Tells an unset slot from a wrong one: an empty reference comes back as null and the callers skip
// it, while a component that is not a UiImage throws. Call it where a throw is caught, as
// applySinglePhoto and LoadPhotosToTransactionPrefab do.
engine::UiImage* asImage(const engine::Ref<engine::Component>& ref) {
  auto* image = dynamic_cast<engine::UiImage*>(ref.get());
  if (!image && ref.get()) throw std::runtime_error("a photo slot is not an image");
  return image;
}

void logFileExists(const char* what, const std::string& path) {
  // With the error_code overload a file system error reads as "does not exist" instead of throwing
  // into the calling routine.
  std::error_code err;
  bool exists = std::filesystem::exists(path, err);
  engine::log::info(engine::cat(what, exists ? " exists: " : " does not exist: ", path));
}

// Field i of a '?'-joined argument, "" when absent.
std::string field(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : "";
}

// A button that is unset, or that has no UiImage, is skipped, so one missing button does not keep
// the others from changing.
void setButtonSprite(const engine::Ref<engine::Object>& button,
                     const std::shared_ptr<engine::Sprite>& sprite) {
  if (engine::Object* o = button.get())
    if (auto* image = o->getComponent<engine::UiImage>()) image->sprite = sprite;
}

}  // namespace

// Gives the timing list that MultipleImageManager::setup takes: photo count, clip length, share of
// the clip per photo. Four photos over a length of 30 give {4, 30, 7.5}. No photos gives a share
// of 0 instead of a division by zero, and without a SelectMusic the length and the share are both
// 0.
std::vector<float> TemplateLoader::transactionList(std::size_t photos) {
  float length = SelectMusic::instance ? SelectMusic::instance->_ClipLength : 0;
  auto n = static_cast<float>(photos);
  return {n, length, photos ? length / n : 0};
}

// Repeats the photos from the start until the minimum is reached. The index runs on into the
// copies already added, so the order keeps cycling: were the minimum 5, A B would become A B A B
// A. An empty list has nothing to repeat and returns at once, since photos[0] would not exist.
void TemplateLoader::padPhotos(std::vector<std::shared_ptr<engine::Sprite>>& photos) {
  if (photos.empty() || photos.size() >= kMinTransitionPhotos) return;
  for (std::size_t i = 0; photos.size() < kMinTransitionPhotos; ++i) photos.push_back(photos[i]);
}

// Undoes the mute that ChangeImages, ChangeImageTemplate and ChangeTemplate put on the song while
// they load.
void TemplateLoader::playTemplateSong() {
  if (auto* p = SelectMusic::songPlayer()) p->setMute(false);
  if (auto* music = SelectMusic::instance) music->PlaySound();
}

// The common end of a photo load, reached after success and after failure alike. A path that
// skipped it would leave the song muted and the particle step waiting.
void TemplateLoader::photosInPlace() {
  playTemplateSong();
  IsDataLoading = false;
  ExportController* ec = ExportController::instance;
  if (auto* bar = SeekbarManager::instance; bar && ec)
    bar->StartSeekBaars(ec->endTime - ec->startTime);
  // particleStep polls this flag each frame before it places the particle, so it has to be set
  // even when no photo could be shown.
  isImagesOrVideoLoadedComplete = true;
}

// Ends a load whose template or record failed. The two template routines are not among those
// stopped here: they call this method themselves and return right after it. The photo routines
// poll flags that would now never be set, so they have to be stopped by name.
void TemplateLoader::endFailedPhotoLoad(const std::string& why) {
  engine::log::error(why);
  // The photo routines of this load wait for a template that will not come.
  for (const char* name : {"singlePhotoRoutine", "photoChain", "photoWaiter"}) stopRoutine(name);
  // ChangeImageTemplate sets this flag; a successful swap clears it at the end of
  // singleTemplateRoutine, a failed one here.
  TransitionLoading = false;
  showLoadingPanels(false);
  hostCall("EnableFooter", {""});
  photosInPlace();
}

// Writes the sprite through out, which must stay alive until the read ends. The callers point it
// at a local of their own coroutine and await this routine, which keeps that local in place. The
// path is taken by value because a coroutine can outlast the argument it was started with.
engine::Routine TemplateLoader::loadPhoto(std::string path, std::shared_ptr<engine::Sprite>* out) {
  logFileExists("Photo", path);
  // An unreadable photo gives no sprite: its slot keeps drawing as an image without one.
  engine::Routine read = requestPhoto(path, out, &photoReads_);
  co_await read;
}

// ---- Single image ----

void TemplateLoader::LoadSinglePhotoWithBundle(std::string fields) {
  // The fields are photo path, bundle path and object name: "a.jpg?f.bundle?Glow" loads the
  // template Glow from f.bundle and puts a.jpg in it. A field left out reads as an empty string.
  auto parts = engine::split(fields, '?');
  ExportController* ec = ExportController::instance;
  // LoadPhotosToTransactionPrefab and the end of a particle swap read this flag to decide whether
  // to restart the transition; a single-image template has none to restart.
  if (ec) ec->_IsMultiTransaction = false;
  setActive(MultipleImageTemplateParent, false);
  setActive(SingleImageTemplateParent, true);
  // Despite its name, true means that the template is in place. It has to go back to false before
  // the routines start, or singlePhotoRoutine would take a true left from the last load and fill
  // the previous template.
  ISLoadingTemplate = false;
  engine::guarded("", [&] {
    if (ec) {
      releaseBundle(ec->_CurrentTransitionBundle, BundleRelease::KeepObjects);
      releaseBundle(ec->_CurrentFilterBundle, BundleRelease::KeepObjects);
      releaseBundle(ec->_CurrentFastTransitionBundle, BundleRelease::KeepObjects);
    }
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
  });
  // Comes before the starts below, so that routines of an earlier load do not go on writing the
  // flags this load shares with them.
  stopPhotoRoutines();
  // The two routines run side by side. The template routine is told not to apply a photo, because
  // singlePhotoRoutine does that once the flag says the template is there.
  startRoutine("singleTemplateRoutine",
               singleTemplateRoutine(field(parts, 1), field(parts, 2), false));
  startRoutine("singlePhotoRoutine", singlePhotoRoutine(field(parts, 0)));
}

// Places a filter template. With applyPhoto false it only raises ISLoadingTemplate, and the
// waiting singlePhotoRoutine fills the slots; with applyPhoto true, as in a template swap, no
// photo is being read and the stored one is put in again here.
engine::Routine TemplateLoader::singleTemplateRoutine(std::string path, std::string name,
                                                      bool applyPhoto) {
  ExportController* ec = ExportController::instance;
  logFileExists("Filter bundle", path);
  if (ec) ec->_CurrentFilterBundlePath = path;
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = SingleImageTemplateParent.get();
  request.activate = false;
  request.aspect = currentAspect();
  Placement placement;
  engine::Routine place =
      placeTemplate(world(), request,
                    {&CurrentSingleImageTemplate, &CurrentSingleImageTemplateBundle}, &placement);
  co_await place;
  // On failure ISLoadingTemplate stays false, so nothing applies a photo; endFailedPhotoLoad stops
  // the routine that waits for it and closes the loading panel.
  if (!placement.placed()) {
    reportLoadFailure("filter", path, placement.error);
    endFailedPhotoLoad(
        placement.failure == Placement::Failure::Open
            ? engine::cat("Filter bundle cannot be opened: ", placement.detail)
            : engine::cat("Filter template '", name, "' not loaded: ", placement.detail));
    co_return;
  }
  if (ec) {
    ec->_CurrentFilterBundle = placement.bundle;
    ec->_CurrentFilterPrefabName = name;
    ec->_CurrentThemePrefab = placement.object;
  }
  // The beat slider reaches the templates the settings name.
  if (auto* settings = SettingController::instance) settings->_CurrentTheme = placement.instance;
  // The main camera draws the photo template: it goes to the aspect's preview texture now, not
  // only once a particle template comes (a template may have none).
  if (auto* pm = PreviewManager::instance; pm && ec) pm->PreviewLoader(ec->CurrentSize);
  // Raised only after the placement and the records above, since singlePhotoRoutine goes on as
  // soon as it sees this.
  ISLoadingTemplate = true;
  if (applyPhoto) {
    // Stays null without an ExportController; the slots then get no sprite, as with an unreadable
    // photo.
    std::shared_ptr<engine::Sprite> photo;
    if (ec) photo = ec->_UserImage;
    engine::Routine apply = applySinglePhoto(photo);
    co_await apply;
  }
  TransitionLoading = false;
  CleanMomory();
}

// Waits for the template, then reads the photo and hands it to applySinglePhoto. It is started
// together with singleTemplateRoutine and relies on ISLoadingTemplate having been cleared before
// that.
engine::Routine TemplateLoader::singlePhotoRoutine(std::string path) {
  while (!ISLoadingTemplate) co_await engine::nextFrame();
  DisableFooter();
  std::shared_ptr<engine::Sprite> photo;
  engine::Routine read = loadPhoto(path, &photo);
  co_await read;
  photoReads_.clear();
  // An unreadable photo is logged but does not end the routine: the null sprite is applied all the
  // same, so the load still reaches photosInPlace and the panel closes.
  if (!photo) engine::log::error("Image Loading Failed");
  engine::Routine apply = applySinglePhoto(photo);
  co_await apply;
}

// Puts one photo into each image of each list the template has for the current aspect. The photo
// is also kept in _UserImage, from where a later ChangeImageTemplate takes it for the new
// template.
engine::Routine TemplateLoader::applySinglePhoto(std::shared_ptr<engine::Sprite> photo) {
  showLoadingPanels(true);
  // Gives the loading panel a frame before the work. The template and its data are looked up after
  // this wait, not before, because the scene can change while the routine is suspended.
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  if (ec) ec->_UserImage = photo;
  const Aspect aspect = currentAspect();
  engine::Object* instance = CurrentSingleImageTemplate.get();
  auto* data = instance ? instance->getComponent<FilterData>() : nullptr;
  // Doubles as the test for a template variant: a null text means the aspect has none and the
  // slots are left alone. The dereference of imageLists below relies on that test.
  const char* failure =
      byTemplateAspect(aspect, "Failed To Set Image In Portrait",
                       "Failed To Set Image In InstaPortrait", "Failed To Set Image In Square");
  if (failure) {
    // A plain try block instead of engine::guarded, because the error text also goes to the
    // on-screen console. Slots set before a throw keep the new photo.
    try {
      if (!data) throw std::runtime_error("no single-image template in place");
      for (UserImageList& list : *data->imageLists(aspect))
        for (auto& ref : list._Images)
          if (auto* image = asImage(ref)) image->sprite = photo;
    } catch (const std::exception& e) {
      engine::log::error(engine::cat(failure, " ", e.what()));
      // The text already on the console is kept between the separator and the new error: "abc"
      // followed by error "x" reads "==============abcx".
      if (auto* console = Console.get())
        setText(console, engine::cat("==============", getText(console), e.what()));
    }
  }
  // Runs after a failed or skipped fill too, so that the song, the seek bar and the particle step
  // go on.
  photosInPlace();
  showLoadingPanels(false);
  CleanMomory();
}

// ---- Multiple images ----

void TemplateLoader::LoadMultiplePhotoWithBundle(std::string record) {
  ExportController* ec = ExportController::instance;
  // photoChain appends to this list, so photos of the previous load would otherwise come before
  // the new ones and take their slots.
  if (ec) ec->_UserImages = {};
  setActive(MultipleImageTemplateParent, true);
  setActive(SingleImageTemplateParent, false);
  if (ec) ec->_IsMultiTransaction = true;
  std::string error;
  auto parsed = parseMultipleImagesData(record, &error);
  // No routine has been started for a refused record, so the load is closed here; without that the
  // particle step would wait on a load that never began.
  if (!parsed) {
    endFailedPhotoLoad(engine::cat("Multiple-images record refused: ", error));
    return;
  }
  multipleImagesData = *parsed;
  // These two flags hold back the routines started below: ISLoadingTemplate holds photoChain and
  // AllImageLoadingDone holds photoWaiter. Both must be false before the starts, or a stage would
  // run on the state of the previous load.
  ISLoadingTemplate = false;
  AllImageLoadingDone = false;
  ImageCounter = 0;
  TotalNoOfImagePath = static_cast<int>(multipleImagesData.ImagesPath.size());
  showLoadingPanels(true);
  engine::guarded("", [&] {
    if (ec) {
      releaseBundle(ec->_CurrentTransitionBundle, BundleRelease::KeepObjects);
      releaseBundle(ec->_CurrentFilterBundle, BundleRelease::KeepObjects);
      releaseBundle(ec->_CurrentFastTransitionBundle, BundleRelease::KeepObjects);
    }
    if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
  });
  // The template record names the transition; a record sent on its own may name it instead.
  std::string path = _UserData.TransitionBundlePath, name = _UserData.TransitionPrefabName;
  // Path and name are taken as a pair from one source: if either is missing in the template
  // record, both come from the images record, so a bundle is never combined with the object name
  // of another.
  if (path.empty() || name.empty()) {
    path = multipleImagesData.TransitionBundlePath;
    name = multipleImagesData.TransitionPrefabName;
  }
  stopPhotoRoutines();
  // Three stages hand over through flags: the template routine raises ISLoadingTemplate,
  // photoChain then reads the photos and raises AllImageLoadingDone, and photoWaiter then fills
  // the slots.
  startRoutine("multipleTemplateRoutine", multipleTemplateRoutine(path, name, false));
  startRoutine("photoChain", photoChain(multipleImagesData.ImagesPath));
  startRoutine("photoWaiter", photoWaiter());
}

// Reads the photos once the template is in place. It takes the ISLoadingTemplate signal by setting
// it back to false. With no paths the loop does not run, the done flag is still raised, and
// photoWaiter goes on with zero photos.
engine::Routine TemplateLoader::photoChain(std::vector<std::string> paths) {
  while (!ISLoadingTemplate) co_await engine::nextFrame();
  ISLoadingTemplate = false;
  AllImageLoadingDone = false;
  ImageCounter = 0;
  TotalNoOfImagePath = static_cast<int>(paths.size());
  // One photo at a time, in path order.
  while (ImageCounter < TotalNoOfImagePath) {
    std::shared_ptr<engine::Sprite> photo;
    engine::Routine read = loadPhoto(paths[static_cast<std::size_t>(ImageCounter)], &photo);
    co_await read;
    // An unreadable photo is added as a null sprite instead of being left out, so that photo i
    // still belongs to path i and the later photos do not move up a slot.
    if (auto* ec = ExportController::instance) ec->_UserImages.push_back(photo);
    ++ImageCounter;
  }
  // Raised before the padding, but the routine does not suspend between here and its end, so
  // photoWaiter finds the padded list when it resumes.
  AllImageLoadingDone = true;
  photoReads_.clear();
  if (auto* ec = ExportController::instance) padPhotos(ec->_UserImages);
}

engine::Routine TemplateLoader::photoWaiter() {
  while (!AllImageLoadingDone) co_await engine::nextFrame();
  co_await engine::nextFrame();
  ExportController* ec = ExportController::instance;
  // Counts the list after padding, so the timing covers the repeated photos: two photos padded to
  // a minimum of, say, 5 over a length of 30 give {5, 30, 6}.
  LoadPhotosToTransactionPrefab(transactionList(ec ? ec->_UserImages.size() : 0));
}

// Places a transition template. ChangeTemplate passes restartable true: the photos are already in
// _UserImages and go in right here. A full load passes false, and the photos follow through
// photoChain and photoWaiter.
engine::Routine TemplateLoader::multipleTemplateRoutine(std::string path, std::string name,
                                                        bool restartable) {
  ExportController* ec = ExportController::instance;
  setActive(SingleImageTemplateParent, false);
  setActive(MultipleImageTemplateParent, true);
  releaseBundle(CurrentMultipleImageTemplateBundle, BundleRelease::Everything);
  co_await engine::nextFrame();
  logFileExists("Transition bundle", path);
  PlacementRequest request;
  request.bundlePath = path;
  request.objectName = name;
  request.parent = world()->find("MultipleImage");
  // The scene object found by name is preferred; the parent set on the component serves when the
  // scene has no such object.
  if (!request.parent) request.parent = MultipleImageTemplateParent.get();
  request.aspect = currentAspect();
  Placement placement;
  engine::Routine place =
      placeTemplate(world(), request,
                    {&CurrentMultipleImageTemplate, &CurrentMultipleImageTemplateBundle,
                     BundleRelease::Everything},
                    &placement);
  co_await place;
  if (!placement.placed()) {
    // Any failure other than Open means that the bundle did open and the object inside it was the
    // trouble, which selects the message below.
    const bool opened = placement.failure != Placement::Failure::Open;
    if (!opened) engine::log::error("Bundle file loaded from storage but cannot generate.");
    reportLoadFailure("transition", path, placement.error);
    endFailedPhotoLoad(
        opened ? engine::cat("Transition template '", name, "' not loaded: ", placement.detail)
               : engine::cat("Transition bundle cannot be opened: ", placement.detail));
    co_return;
  }
  if (ec) {
    ec->_CurrentTransitionBundle = placement.bundle;
    ec->_CurrentTransitionPrefabname = name;
    ec->_CurrentMultipleTransaction = placement.object;
  }
  if (auto* settings = SettingController::instance)
    settings->_CurrentMultipleTransaction = placement.instance;
  if (auto* pm = PreviewManager::instance; pm && ec) pm->PreviewLoader(ec->CurrentSize);
  if (placement.instance->getComponent<MultipleImageManager>())
    if (auto* settings = SettingController::instance) settings->currentThemeType("particle");
  // Both branches come after the placement, because the photos are put into whatever
  // CurrentMultipleImageTemplate holds at that moment.
  if (restartable)
    LoadPhotosToTransactionPrefab(transactionList(ec ? ec->_UserImages.size() : 0));
  else
    ISLoadingTemplate = true;
  // KeepObjects, not Everything: the template just placed goes on using what was loaded from this
  // bundle.
  releaseBundle(CurrentMultipleImageTemplateBundle, BundleRelease::KeepObjects);
  CleanMomory();
}

// Fills the slots of the current aspect and passes the timing on to the template. If there is no
// template, no manager or no slots for the aspect, the fill is skipped, but the steps at the end
// still close the panel and finish the load.
void TemplateLoader::LoadPhotosToTransactionPrefab(const std::vector<float>& transactions) {
  ExportController* ec = ExportController::instance;
  const Aspect aspect = currentAspect();
  engine::Object* instance = CurrentMultipleImageTemplate.get();
  if (auto* m = instance ? instance->getComponent<MultipleImageManager>() : nullptr) {
    const char* failure =
        byTemplateAspect(aspect, "ERROR PORTRAIT IMAGE SET ", "ERROR INSTA PORTRAIT IMAGE SET",
                         "ERROR SQUARE IMAGE SET ");
    if (std::vector<ImageData>* slots = m->slots(aspect)) {
      engine::guarded(failure, [&] {
        // The conditional mixes a member with a temporary, so its result is a copy of the list
        // that lives as long as this reference. The sprites themselves are shared, not copied.
        const auto& photos = ec ? ec->_UserImages : std::vector<std::shared_ptr<engine::Sprite>>{};
        // Slots beyond the photos keep the template's own images; photos beyond the slots are
        // not shown, which the host hears (places, photos).
        hostCall("PhotosShown", {engine::cat(slots->size()), engine::cat(photos.size())});
        // The shorter list sets the end: 3 slots and 5 photos fill slots 0 to 2, 5 slots and 3
        // photos leave slots 3 and 4 alone. A slot can hold several images, and they all get the
        // same photo.
        for (std::size_t i = 0; i < slots->size() && i < photos.size(); ++i)
          for (auto& ref : (*slots)[i]._Image)
            if (auto* image = asImage(ref)) image->sprite = photos[i];
        m->setup(transactions);
      });
    }
  }
  showLoadingPanels(false);
  if (ec && ec->_IsMultiTransaction) RestartTransactionInPrafab();
  photosInPlace();
  CleanMomory();
}

// Rewinds the transition to its first photo and gives it fresh timing. It is used after the photos
// are placed and again after a particle swap, so that both start together. It does nothing without
// a manager, an ExportController or a template variant for the current size.
void TemplateLoader::RestartTransactionInPrafab() {
  engine::Object* instance = CurrentMultipleImageTemplate.get();
  auto* m = instance ? instance->getComponent<MultipleImageManager>() : nullptr;
  ExportController* ec = ExportController::instance;
  if (!m || !ec || !hasTemplateVariant(ec->CurrentSize)) return;
  engine::Animator* animator = m->animator(ec->CurrentSize);
  // The animator may be missing: the stop flag and the timing are still renewed, and only the
  // animator steps are left out.
  if (animator) animator->play("Image0");
  m->stop = false;
  m->setup(transactionList(ec->_UserImages.size()));
  if (!animator || !animator->controller) return;
  // Every step flag goes back, not only the first five: a template with more photos would
  // otherwise run through its later steps at once on the next pass.
  for (const engine::AnimatorParameter& p : animator->controller->parameters())
    if (p.name.starts_with("Image")) animator->setBool(p.name, false);
}

// ---- Replacing photos and templates ----

void TemplateLoader::ChangeImages(std::string paths) {
  ExportController* ec = ExportController::instance;
  // The count is checked before anything is changed, so a refused list leaves the composition as
  // it was. A list of exactly the limit is accepted.
  if (const std::size_t n = engine::split(paths, '?').size();
      n > engine::limits::kTemplateMaxPhotos) {
    engine::log::error(engine::cat("ChangeImages: ", n, " photos, over the limit of ",
                                   engine::limits::kTemplateMaxPhotos, "; the photos shown stay"));
    return;
  }
  // Puts the composition back to portrait and to photos instead of video, and the particle on
  // screen with it. An error here is caught, so the photo change itself still goes ahead.
  engine::guarded("LOAD 9 : 16 EXCEPTION :===", [&] {
    UserData copy = _UserData;
    copy.CurrentSize = aspectCode(Aspect::Portrait);
    copy.IsVideo = "0";
    _UserData = copy;
    if (auto* pm = PreviewManager::instance) pm->PreviewLoader(Aspect::Portrait);
    if (auto* s = SettingController::instance)
      if (engine::Object* p = s->_CurrentParticle.get()) showAspectVariant(*p, Aspect::Portrait);
  });
  DisableFooter();
  engine::guarded("ERROR : ", [&] {
    if (auto* o = CurrentVideoEffect.get()) world()->destroy(o);
  });
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
  setActive(_MyLoadingPanel, true);
  std::vector<std::string> list = engine::split(paths, '?');
  world()->clock().setTimeScale(1);
  // photosInPlace clears this again at the end of the load, whether or not it succeeded.
  IsDataLoading = true;

  // Prepares the scene and the record for a transition template. Only the photo paths of the
  // record are replaced; its transition path and name stay, and are checked after the call.
  auto toMultiple = [&] {
    setActive(VideoEffectParent, false);
    setActive(SingleImageTemplateParent, false);
    setActive(MultipleImageTemplateParent, true);
    if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
    engine::guarded("", [&] {
      releaseBundle(CurrentSingleImageTemplateBundle, BundleRelease::Everything);
      if (auto* o = CurrentSingleImageTemplate.get()) world()->destroy(o);
    });
    multipleImagesData.ImagesPath = {};
    if (ec) ec->_UserImages = {};
    for (const std::string& p : list) multipleImagesData.ImagesPath.push_back(p);
  };
  // One photo alone is not enough for the single-image template, the user flag must be set as
  // well. Otherwise a single photo goes into the transition template, where padPhotos repeats it
  // to the minimum.
  if (list.size() == 1 && isFlagSet(_UserData.IsUserPlusModual)) {
    setActive(VideoEffectParent, false);
    setActive(MultipleImageTemplateParent, false);
    setActive(SingleImageTemplateParent, true);
    engine::guarded("", [&] {
      releaseBundle(CurrentMultipleImageTemplateBundle, BundleRelease::Everything);
      if (auto* o = CurrentMultipleImageTemplate.get()) world()->destroy(o);
    });
    // Builds the argument in the order LoadSinglePhotoWithBundle splits it: photo, filter bundle,
    // filter object name.
    LoadSinglePhotoWithBundle(
        engine::cat(list[0], "?", _UserData.FilterBundlePath, "?", _UserData.FilterPrefabName));
    return;
  }
  toMultiple();
  if (multipleImagesData.TransitionBundlePath.empty() ||
      multipleImagesData.TransitionPrefabName.empty()) {
    multipleImagesData.TransitionBundlePath = _UserData.TransitionBundlePath;
    multipleImagesData.TransitionPrefabName = _UserData.TransitionPrefabName;
  }
  // Goes through the same text record as a call with a record from outside, so parsing, resets and
  // routine starts stay in one place.
  LoadMultiplePhotoWithBundle(toJson(multipleImagesData));
}

// Swaps the filter template and keeps the photo. The argument is bundle path and object name. The
// song muted here comes back in photosInPlace, whether the swap works or fails.
void TemplateLoader::ChangeImageTemplate(std::string bundleAndName) {
  world()->clock().setTimeScale(1);
  setActive(_MyLoadingPanel, true);
  TransitionLoading = true;
  DisableFooter();
  if (auto* p = SelectMusic::songPlayer()) p->setMute(true);
  if (auto* ec = ExportController::instance)
    releaseBundle(ec->_CurrentFilterBundle, BundleRelease::KeepObjects);
  auto parts = engine::split(bundleAndName, '?');
  // The new names are stored in the template record too, because a later ChangeImages builds its
  // single-image load from them.
  UserData copy = _UserData;
  copy.FilterBundlePath = field(parts, 0);
  copy.FilterPrefabName = field(parts, 1);
  _UserData = copy;
  // Stops a swap that is still loading, so that two template routines do not compete for the same
  // slot.
  stopRoutine("singleTemplateRoutine");
  startRoutine("singleTemplateRoutine",
               singleTemplateRoutine(field(parts, 0), field(parts, 1), true));
}

// Swaps the transition template and keeps the photos. None is read again: the routine started with
// true takes them from _UserImages, padding included.
void TemplateLoader::ChangeTemplate(std::string bundleAndName) {
  DisableFooter();
  auto parts = engine::split(bundleAndName, '?');
  if (auto* music = SelectMusic::instance) music->PlaySound();
  if (auto* p = SelectMusic::songPlayer()) {
    p->setMute(true);
    switchSpectrumAnalysis(nullptr, &p->object(), "ChangeTemplate Spectrolizer class ex :");
  }
  if (auto* bar = SeekbarManager::instance) bar->startTimeCalculation = false;
  world()->clock().setTimeScale(1);
  // Starts from an empty record and carries over the photo paths only.
  MultipleImagesData next;
  next.ImagesPath = multipleImagesData.ImagesPath;
  next.TransitionBundlePath = field(parts, 0);
  next.TransitionPrefabName = field(parts, 1);
  multipleImagesData = next;
  // LoadMultiplePhotoWithBundle prefers the names in _UserData to those in the images record, so
  // both have to be updated or the next photo change would bring the old transition back.
  UserData copy = _UserData;
  copy.TransitionBundlePath = field(parts, 0);
  copy.TransitionPrefabName = field(parts, 1);
  _UserData = copy;
  stopRoutine("multipleTemplateRoutine");
  startRoutine("multipleTemplateRoutine",
               multipleTemplateRoutine(field(parts, 0), field(parts, 1), true));
}

// Swaps transition and particle in one call. "t.bundle?Slide?p.bundle?Snow" becomes
// ChangeTemplate("t.bundle?Slide") and LoadParticle("p.bundle?Snow"). The old particle is
// destroyed first, unlike in LoadParticle alone, where it stays on screen until the new one is
// placed.
void TemplateLoader::changeTransitionParticle(std::string fields) {
  auto parts = engine::split(fields, '?');
  releaseBundle(CurrentMultipleImageTemplateBundle, BundleRelease::Everything);
  engine::guarded("", [&] {
    if (auto* s = SettingController::instance)
      if (auto* old = s->_CurrentParticle.get()) world()->destroy(old);
  });
  ChangeTemplate(engine::cat(field(parts, 0), "?", field(parts, 1)));
  LoadParticle(engine::cat(field(parts, 2), "?", field(parts, 3)));
}

// Stores the record and starts no load. A refused record leaves the stored one as it was, while
// the photo list is emptied in both cases.
void TemplateLoader::LoadFasttransitionWithImage(std::string record) {
  if (auto* ec = ExportController::instance) ec->_UserImages = {};
  std::string error;
  if (auto parsed = parseFastTransitionImagesData(record, &error))
    fastTransitionImagesData = *parsed;
  else
    engine::log::error(engine::cat("Fast-transition images record refused: ", error));
}

// ---- Reset buttons and intro indicators ----

void TemplateLoader::buttonSprites(bool reset) {
  // Throws without a settings component, so call it inside engine::guarded, as the methods below
  // do.
  SettingController* s = SettingController::instance;
  if (!s) throw std::runtime_error("no settings component");
  setButtonSprite(s->ResetTransitionButton,
                  reset ? s->_resetparticleSprite : s->_DefautparticleSprite);
  setButtonSprite(s->ResetPhotoStoryButton,
                  reset ? s->_resetphoto_storySprite : s->_Defautphoto_storySprite);
  setButtonSprite(s->ResetDripButton, reset ? s->_resetdripSprite : s->_DefautdripSprite);
}

// Compares the objects, not the references, and switches the other indicators off in the same
// pass. An object that is not one of these six leaves them all hidden.
void TemplateLoader::showOnlyIndicator(const engine::Ref<engine::Object>& shown) {
  SettingController* s = SettingController::instance;
  if (!s) return;
  for (auto* ref : {&s->Intro_Particle_DefaultImage, &s->Intro_Particle_UserImage,
                    &s->Intro_PhotoStory_DefaultImage, &s->Intro_PhotoStory_UserImage,
                    &s->Intro_Drip_DefaultImage, &s->Intro_Drip_UserImage})
    setActive(*ref, ref->get() == shown.get());
}

// The fields are kind, "with_img" and "CropTempImg". "drip?with_img?CropTempImg" shows the drip
// reset button and the default drip indicator and hides those of the other kinds. Other input
// changes nothing beyond the button sprites, which go back to default first.
void TemplateLoader::WithImage_withoutImage(std::string fields) {
  engine::guarded("Reset sounfset default Image ", [&] { buttonSprites(false); });
  auto parts = engine::split(fields, '?');
  SettingController* s = SettingController::instance;
  if (!s || field(parts, 1) != "with_img" || field(parts, 2) != "CropTempImg") return;
  const std::string kind = field(parts, 0);
  const engine::Ref<engine::Object>* indicator = nullptr;
  engine::Component* label = nullptr;
  if (kind == "particle") {
    indicator = &s->Intro_Particle_DefaultImage;
    label = s->Intro_Particle_Text.get();
  } else if (kind == "photo_story") {
    indicator = &s->Intro_PhotoStory_DefaultImage;
    label = s->Intro_PhotoStory_Text.get();
  } else if (kind == "drip") {
    indicator = &s->Intro_Drip_DefaultImage;
    label = s->Intro_Drip_Text.get();
  } else {
    // An unknown kind leaves here, so the indicator pointer is set whenever the code below
    // dereferences it.
    return;
  }
  setActive(s->ResetTransitionButton, kind == "particle");
  setActive(s->ResetPhotoStoryButton, kind == "photo_story");
  setActive(s->ResetDripButton, kind == "drip");
  showOnlyIndicator(*indicator);
  setText(label, "Set Image");
}

void TemplateLoader::defaultTransitionImage(std::string) {
  engine::guarded("defaultTransition ex", [&] {
    buttonSprites(false);
    // Not null here: buttonSprites has already thrown if there is no settings component, and the
    // guard then skips the rest. Keep that call first.
    SettingController* s = SettingController::instance;
    showOnlyIndicator(s->Intro_Particle_DefaultImage);
    setText(s->Intro_Particle_Text.get(), "Set Image");
  });
}

void TemplateLoader::ResetTransitionImage(std::string) {
  engine::guarded("defaultTransition ex", [&] {
    buttonSprites(true);
    SettingController* s = SettingController::instance;
    showOnlyIndicator(s->Intro_Particle_UserImage);
    setText(s->Intro_Particle_Text.get(), "Reset Image");
  });
}

void TemplateLoader::ResetTemplateImages() {
  engine::guarded("ResetTemplateImages default Image ", [&] { buttonSprites(true); });
  if (auto* s = SettingController::instance) setActive(s->ResetTransitionButton, true);
  // Sent even if the sprites could not be changed, since the guard above catches the error.
  hostCall("SetuserImage", {""});
}

// The slideshow photo set these two toggle between is not part of this build: the toggles show
// the default look and indicators, and what needs the slideshow is logged.
void TemplateLoader::resetPhotoStoryImages(bool reload) {
  engine::log::info(engine::cat("resetPhotoStoryImages reload ", reload ? "true" : "false"));
  auto& clock = world()->clock();
  // Wakes only a paused clock; a running one keeps its speed, unlike in the template changes,
  // which set the scale to 1 in any case.
  if (clock.timeScale() == 0) clock.setTimeScale(1);
  engine::guarded("", [&] { buttonSprites(false); });
  CleanMomory();
  engine::log::warning("Photo story photos cannot be restored: no slideshow in this build");
  if (auto* s = SettingController::instance) {
    showOnlyIndicator(s->Intro_PhotoStory_DefaultImage);
    setText(s->Intro_PhotoStory_Text.get(), "Set Image");
  }
}

void TemplateLoader::ResetDripImages(bool reload) {
  engine::log::info(engine::cat("ResetDripImages reload ", reload ? "true" : "false"));
  auto& clock = world()->clock();
  if (clock.timeScale() == 0) clock.setTimeScale(1);
  engine::guarded("", [&] { buttonSprites(false); });
  CleanMomory();
  engine::log::warning("Drip photos cannot be restored: no slideshow in this build");
  if (auto* s = SettingController::instance) {
    showOnlyIndicator(s->Intro_Drip_DefaultImage);
    setText(s->Intro_Drip_Text.get(), "Reset Image");
  }
}

}  // namespace orvel
