/*
 * Registers the fields of the template roots and their helper records by name, and runs the
 * behaviour that depends on the chosen aspect. showAspectVariant looks for a root kind on the
 * instance and switches its variant objects on or off; the other lookups by aspect pick their
 * member through byTemplateAspect in the same way. Multiple-image playback lives in _imageManager:
 * update does nothing until DataReceived is set, which setup does last, and then counts the record
 * down frame by frame and raises animator flags until stop is set. The line helper stands apart
 * and copies object positions into a line.
 */
#include "orvel/core/TemplateRoots.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/effects/LineRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"
#include "orvel/core/ExportController.h"

namespace orvel {

void UserTextList::reflect(engine::TypeBuilder<UserTextList>& t) {
  t.field("_PlaceHolder", &UserTextList::_PlaceHolder)
      .field("_Text", &UserTextList::_Text)
      .field("_Lettrix", &UserTextList::_Lettrix);
}

void UserImageList::reflect(engine::TypeBuilder<UserImageList>& t) {
  t.field("_Images", &UserImageList::_Images);
}

void ImageData::reflect(engine::TypeBuilder<ImageData>& t) {
  t.field("_Image", &ImageData::_Image);
}

// Both the settings and the running state (calculateDistance, CurrentImage, Counter) are
// registered, so a value loaded for them is in place until setup resets the record.
void ImagesManager::reflect(engine::TypeBuilder<ImagesManager>& t) {
  t.field("_TotalImages", &ImagesManager::_TotalImages)
      .field("clipLength", &ImagesManager::clipLength)
      .field("distance", &ImagesManager::distance)
      .field("calculateDistance", &ImagesManager::calculateDistance)
      .field("CurrentImage", &ImagesManager::CurrentImage)
      .field("Counter", &ImagesManager::Counter);
}

// The three references are passed in the order portrait, 720X900, square, which byTemplateAspect
// expects; the other roots below use the same order, and swapping two would show the wrong variant
// without any error.
engine::Object* ParticleData::variant(Aspect aspect) const {
  return byTemplateAspect(aspect, _720X1280.get(), _720X900.get(), _720X720.get());
}

void ParticleData::reflect(engine::TypeBuilder<ParticleData>& t) {
  t.field("_720X1280", &ParticleData::_720X1280)
      .field("_720X900", &ParticleData::_720X900)
      .field("_720X720", &ParticleData::_720X720)
      .field("_Cameras", &ParticleData::_Cameras)
      .field("EditableText", &ParticleData::EditableText)
      .field("_LensFlares", &ParticleData::_LensFlares)
      .field("IsBlackBackgroundTheme", &ParticleData::IsBlackBackgroundTheme)
      .field("_SynchronizablePlugins", &ParticleData::_SynchronizablePlugins)
      .field("AllUsedSynchronizablePlugins", &ParticleData::AllUsedSynchronizablePlugins);
}

namespace {
// Turns a pointer to a member of the shared base into a pointer to the same member of T.
// &S::_ParticleLists has the type of a ThemeSynchronizers member even when T inherits it, while
// the builder here is one for T. T must derive from ThemeSynchronizers, or the cast does not
// compile.
template <typename T, typename F>
F T::*inRoot(F ThemeSynchronizers::*member) {
  return static_cast<F T::*>(member);
}

// The thirteen lists of a photo template root, after its own fields.
template <typename T>
void reflectThemeSynchronizers(engine::TypeBuilder<T>& t) {
  using S = ThemeSynchronizers;
  // The strings are the registered names and are independent of the C++ types: _SynchroniseFlare
  // is spelled with an s although it holds SynchronizeFlare references. Renaming a member leaves
  // its string alone, but changing a string changes the name the field is found by.
  t.field("_ParticleLists", inRoot<T>(&S::_ParticleLists))
      .field("_ParticleNoiseList", inRoot<T>(&S::_ParticleNoiseList))
      .field("_SynchronizeColor", inRoot<T>(&S::_SynchronizeColor))
      .field("_SynchronizeImageFill", inRoot<T>(&S::_SynchronizeImageFill))
      .field("_SynchronizeLight", inRoot<T>(&S::_SynchronizeLight))
      .field("_SynchronizeScales", inRoot<T>(&S::_SynchronizeScales))
      .field("_SynchronizeVibration", inRoot<T>(&S::_SynchronizeVibration))
      .field("_SynchroniseFlare", inRoot<T>(&S::_SynchroniseFlare))
      .field("_SynchronizeUiEffectToneMode", inRoot<T>(&S::_SynchronizeUiEffectToneMode))
      .field("_SynchronizeRotation", inRoot<T>(&S::_SynchronizeRotation))
      .field("_SynchronizePosition", inRoot<T>(&S::_SynchronizePosition))
      .field("_SynchronizeParticleSize", inRoot<T>(&S::_SynchronizeParticleSize))
      .field("_SynchronizeUIGradient", inRoot<T>(&S::_SynchronizeUIGradient));
}
}  // namespace

void FilterData::reflect(engine::TypeBuilder<FilterData>& t) {
  t.field("_ImageLists_Portrait", &FilterData::_ImageLists_Portrait)
      .field("_ImageLists_InstaPortrait", &FilterData::_ImageLists_InstaPortrait)
      .field("_ImageLists_Square", &FilterData::_ImageLists_Square)
      .field("Portrait", &FilterData::Portrait)
      .field("InstaPortrait", &FilterData::InstaPortrait)
      .field("Square", &FilterData::Square)
      .field("_MyAnimator", &FilterData::_MyAnimator)
      .field("_Layer", &FilterData::_Layer)
      .field("AssignLight", &FilterData::AssignLight);
  // T is deduced from the builder, so the inherited lists are registered as fields of FilterData
  // itself and not as a nested record.
  reflectThemeSynchronizers(t);
}

void MultipleImageManager::reflect(engine::TypeBuilder<MultipleImageManager>& t) {
  t.field("_ImageDataPortrait", &MultipleImageManager::_ImageDataPortrait)
      .field("_ImageDataInstaPortrait", &MultipleImageManager::_ImageDataInstaPortrait)
      .field("_ImageDataSquare", &MultipleImageManager::_ImageDataSquare)
      .field("_AnimatorPortrait", &MultipleImageManager::_AnimatorPortrait)
      .field("_AnimatorInstaPortrait", &MultipleImageManager::_AnimatorInstaPortrait)
      .field("_AnimatorSquare", &MultipleImageManager::_AnimatorSquare)
      .field("PortraitObject", &MultipleImageManager::PortraitObject)
      .field("InstaPortraitObject", &MultipleImageManager::InstaPortraitObject)
      .field("SquareObject", &MultipleImageManager::SquareObject)
      .field("_imageManager", &MultipleImageManager::_imageManager)
      .field("stop", &MultipleImageManager::stop)
      .field("DataReceived", &MultipleImageManager::DataReceived);
  reflectThemeSynchronizers(t);
}

engine::Object* FilterData::variant(Aspect aspect) const {
  return byTemplateAspect(aspect, Portrait.get(), InstaPortrait.get(), Square.get());
}

// Points at the root's own vector, not a copy, so changes made through it change the template, and
// the pointer is good only as long as this component lives.
std::vector<UserImageList>* FilterData::imageLists(Aspect aspect) {
  return byTemplateAspect(aspect, &_ImageLists_Portrait, &_ImageLists_InstaPortrait,
                          &_ImageLists_Square);
}

namespace {
// Tells whether the instance carries a Root, not whether a variant was shown: a root whose variant
// references are empty still gives true, which ends the search in showAspectVariant.
template <class Root>
bool showVariantOf(engine::Object& instance, Aspect aspect) {
  const Root* root = instance.getComponent<Root>();
  if (!root) return false;
  // Visits each known aspect, so one pass both shows and hides. For the square aspect the square
  // object becomes active and the two others inactive. Aspects without a variant and empty
  // references give null and are skipped; if the wanted variant is the empty one, the others are
  // hidden all the same.
  for (const AspectInfo& a : kAspects)
    if (engine::Object* v = root->variant(a.aspect)) v->setActive(a.aspect == aspect);
  return true;
}
}  // namespace

// The early return matters: without it an aspect that has no variant would match none of the
// objects, and the loop in showVariantOf would switch them all off.
void showAspectVariant(engine::Object& instance, Aspect aspect) {
  if (!hasTemplateVariant(aspect)) return;
  // The || chain is used for its short circuit and its result is dropped. The first root kind
  // found handles the call, so an instance with two kinds of root would have only the earlier one
  // switched.
  showVariantOf<ParticleData>(instance, aspect) || showVariantOf<FilterData>(instance, aspect) ||
      showVariantOf<MultipleImageManager>(instance, aspect);
}

std::vector<ImageData>* MultipleImageManager::slots(Aspect aspect) {
  return byTemplateAspect(aspect, &_ImageDataPortrait, &_ImageDataInstaPortrait, &_ImageDataSquare);
}

// The references are held as plain components, so the type is checked here. The result is null for
// an aspect without variants, for an empty reference and for a component that is not an Animator;
// callers must test it.
engine::Animator* MultipleImageManager::animator(Aspect aspect) const {
  const engine::Ref<engine::Component>* ref =
      byTemplateAspect(aspect, &_AnimatorPortrait, &_AnimatorInstaPortrait, &_AnimatorSquare);
  return ref ? dynamic_cast<engine::Animator*>(ref->get()) : nullptr;
}

engine::Object* MultipleImageManager::variant(Aspect aspect) const {
  return byTemplateAspect(aspect, PortraitObject.get(), InstaPortraitObject.get(),
                          SquareObject.get());
}

// Starts playback from the first photo, also when called again in the middle of a run. The photo
// count arrives as a float and is truncated: {3, 20} gives 3 photos and a clip length of 20, while
// an empty list gives 0 photos, so update stops at its first step.
void MultipleImageManager::setup(const std::vector<float>& transactions) {
  // Must come before the assignments below, since it clears the whole record, including
  // CurrentImage and Counter from an earlier run.
  _imageManager.reset();
  stop = false;
  _imageManager._TotalImages = transactions.empty() ? 0 : static_cast<int>(transactions[0]);
  _imageManager.clipLength = transactions.size() > 1 ? transactions[1] : 0;
  _imageManager.distance = kSecondsPerPhoto;
  // Starts with a full wait, so the first photo gets its time before the first flag is set.
  _imageManager.calculateDistance = kSecondsPerPhoto;
  DataReceived = true;
}

// Fills slots and photos pairwise up to the shorter of the two lists: with 5 slots and 3 photos,
// slots 0 to 2 change. References in a slot that are empty or not a UiImage are passed over.
void MultipleImageManager::showPhotos(Aspect aspect,
                                      const std::vector<std::shared_ptr<engine::Sprite>>& photos) {
  std::vector<ImageData>* list = slots(aspect);
  if (!list) return;
  for (std::size_t i = 0; i < list->size() && i < photos.size(); ++i)
    for (auto& ref : (*list)[i]._Image)
      if (auto* image = dynamic_cast<engine::UiImage*>(ref.get())) image->sprite = photos[i];
}

// Each frame either shortens the wait or takes one step, never both. With 3 photos the steps set
// "Image0", then "Image1"; CurrentImage is then 2, which equals _TotalImages - 1, so after one
// more wait the third step only sets stop.
void MultipleImageManager::update() {
  if (!DataReceived || stop) return;
  const engine::Clock& clock = world()->clock();
  // A pause freezes the stepping on the photo shown; letting the wait collapse while paused ran
  // through every photo and showed the last one on resume.
  if (clock.timeScale() == 0) return;
  const auto dt = static_cast<float>(clock.deltaTime());
  ImagesManager& m = _imageManager;
  // The step comes on the frame after the wait runs out, and the time past zero is not carried
  // over. At 0.5 s a frame, a wait of 4 is used up in 8 frames and the ninth takes the step, so
  // photos change every 4.5 s.
  if (m.calculateDistance > 0) {
    m.calculateDistance -= dt;
  } else if (m.CurrentImage >= static_cast<float>(m._TotalImages - 1)) {
    // Reached only after the last photo has had its own wait. With 0 or 1 photos the test already
    // holds at CurrentImage 0, so no flag is set.
    stop = true;
  } else {
    m.calculateDistance = m.distance;
    // The animator is looked up at each step, so a change of aspect during playback sends later
    // flags to the new variant. Without an animator the flag is skipped, but the count below still
    // moves on.
    if (engine::Animator* a = animator(currentAspect()))
      a->setBool(engine::cat("Image", static_cast<int>(m.CurrentImage)), true);
    m.CurrentImage += 1;
  }
  // Adds up scaled time, the wait and step frames alike; paused frames return earlier and are not
  // counted.
  m.Counter += dt;
}

void LineRendererPositionUpdater::reflect(engine::TypeBuilder<LineRendererPositionUpdater>& t) {
  t.field("Position", &LineRendererPositionUpdater::Position);
}

// An lr that is already set is kept. If the object has no LineRenderer yet, lr stays empty and the
// next enable looks again.
void LineRendererPositionUpdater::onEnable() {
  if (!lr) lr = object().getComponent<engine::LineRenderer>();
}

void LineRendererPositionUpdater::update() {
  engine::LineRenderer* line = lr.get();
  if (!line) return;
  // The index in Position is also the index of the line's point. An empty reference leaves its
  // point where it was and does not shift the points after it.
  for (std::size_t i = 0; i < Position.size(); ++i)
    if (engine::Object* o = Position[i].get())
      line->setPosition(static_cast<int>(i), o->transform().position());
}

}  // namespace orvel

// This class declares its own lists and does not derive from ThemeSynchronizers, so
// reflectThemeSynchronizers cannot serve it and the fields are registered one by one. A list added
// to the shared base does not appear here.
void LumoMusic::ThemeData::reflect(engine::TypeBuilder<ThemeData>& t) {
  t.field("_ImageLists", &ThemeData::_ImageLists)
      .field("_MyAnimator", &ThemeData::_MyAnimator)
      .field("_Layer", &ThemeData::_Layer)
      .field("_SynchronizeColor", &ThemeData::_SynchronizeColor)
      .field("_SynchronizeImageFill", &ThemeData::_SynchronizeImageFill)
      .field("_SynchronizeLight", &ThemeData::_SynchronizeLight)
      .field("_SynchronizeScales", &ThemeData::_SynchronizeScales)
      .field("_SynchronizeVibration", &ThemeData::_SynchronizeVibration)
      .field("_SynchroniseFlare", &ThemeData::_SynchroniseFlare)
      .field("_SynchronizeUiEffectToneMode", &ThemeData::_SynchronizeUiEffectToneMode)
      .field("AssignLight", &ThemeData::AssignLight);
}
