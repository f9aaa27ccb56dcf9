/*
 * Builds and runs the three pickers for filters, transitions and video effects. A Generate call
 * empties all pickers, then makes one button per catalogue item; filters and transitions also get
 * a live stage whose camera draws into the button's thumbnail. The Activate and Deactivate calls
 * switch panels and cameras, so stages are drawn only while their picker is open. Choosing an
 * item, by click or by an index sent as text, ends in an OnSelect method that stores the index in
 * ExportController and shows the loading panel.
 */
#include "orvel/catalogue/LivePreviewCreator.h"

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "orvel/catalogue/LivePreviewContainer.h"
#include "orvel/catalogue/ThemeContainer.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/Placement.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

LivePreviewCreator* LivePreviewCreator::instance = nullptr;

namespace {

// Gives null for a null parent or an index past the end, so calls can be nested and checked once
// at the end.
engine::Object* childAt(engine::Object* o, std::size_t i) {
  return o && i < o->childCount() ? o->child(i) : nullptr;
}

// The button template's parts, by position.
engine::Object* thumbnailOf(engine::Object* button) { return childAt(childAt(button, 0), 0); }
// makeButton takes child 1 as the caption and child 3 as the badge, so reordering the template's
// children makes these lookups return null or the wrong part.
engine::Object* borderOf(engine::Object* button) { return childAt(button, 2); }

}  // namespace

void FilterList::reflect(engine::TypeBuilder<FilterList>& t) {
  t.field("FilterName", &FilterList::FilterName)
      .field("Filter", &FilterList::Filter)
      .field("isNew", &FilterList::isNew);
}

void TransitionList::reflect(engine::TypeBuilder<TransitionList>& t) {
  t.field("TransitionName", &TransitionList::TransitionName)
      .field("Transition", &TransitionList::Transition)
      .field("isNew", &TransitionList::isNew);
}

void VideoEffectList::reflect(engine::TypeBuilder<VideoEffectList>& t) {
  t.field("VideoEffectName", &VideoEffectList::VideoEffectName)
      .field("VideoEffect", &VideoEffectList::VideoEffect)
      .field("Thumb", &VideoEffectList::Thumb)
      .field("isNew", &VideoEffectList::isNew);
}

void LivePreviewCreator::reflect(engine::TypeBuilder<LivePreviewCreator>& t) {
  using L = LivePreviewCreator;
  t.field("FilterList", &L::FilterList)
      .field("TransitionList", &L::TransitionList)
      .field("VideoEffectList", &L::VideoEffectList)
      .field("LivePreviewContainer", &L::LivePreviewContainer)
      .field("CurrentXPos", &L::CurrentXPos)
      .field("ThemeContainer_Portrait", &L::ThemeContainer_Portrait)
      .field("ThemeContainer_InstaPortrait", &L::ThemeContainer_InstaPortrait)
      .field("ThemeContainer_Square", &L::ThemeContainer_Square)
      .field("ThemeContainer_Video", &L::ThemeContainer_Video)
      .field("ThemePreviewParent", &L::ThemePreviewParent)
      .field("FilterSelectPanel", &L::FilterSelectPanel)
      .field("TransitionSelectPanel", &L::TransitionSelectPanel)
      .field("VideoEffectSelectPanel", &L::VideoEffectSelectPanel);
  // The strings are the names the methods are registered under, so a method renamed in C++ should
  // keep its string.
  t.method("GenerateLivePreviewForFilter", &L::GenerateLivePreviewForFilter)
      .method("GenerateLivePreviewForTransition", &L::GenerateLivePreviewForTransition)
      .method("GenerateLivePreviewForVideoEffect", &L::GenerateLivePreviewForVideoEffect)
      .method("ActivateFilterSelector", &L::ActivateFilterSelector)
      .method("ActivateTransitionSelector", &L::ActivateTransitionSelector)
      .method("ActivateVideoEffectSelector", &L::ActivateVideoEffectSelector)
      .method("LoadFilterWithID", &L::LoadFilterWithID)
      .method("LoadTransitionWithID", &L::LoadTransitionWithID)
      .method("LoadVideoEffectWithID", &L::LoadVideoEffectWithID)
      .method("DeactivateFilterOrTransitions", &L::DeactivateFilterOrTransitions)
      .method("DeactivateFilterSelector", &L::DeactivateFilterSelector)
      .method("DeactivateTransitionSelector", &L::DeactivateTransitionSelector)
      .method("DeactivateVideoEffectSelector", &L::DeactivateVideoEffectSelector)
      .method("ClearFilterList", &L::ClearFilterList)
      .method("ClearTransitionList", &L::ClearTransitionList)
      .method("ClearVideoEffectList", &L::ClearVideoEffectList)
      .method("ApplyUserImageToLiveFilter", &L::ApplyUserImageToLiveFilter)
      .method("FilterSelector", &L::FilterSelector)
      .method("TransitionSelector", &L::TransitionSelector)
      .method("VideoEffectSelector", &L::VideoEffectSelector)
      .method("OnSelectFilter", &L::OnSelectFilter)
      .method("OnSelectTransition", &L::OnSelectTransition)
      .method("OnSelectVideoEffect", &L::OnSelectVideoEffect);
}

void LivePreviewCreator::awake() { instance = this; }

// Another creator may have taken over the pointer in its awake, in which case it is left alone.
void LivePreviewCreator::onDestroy() {
  if (instance == this) instance = nullptr;
}

// ---- Building ----

void LivePreviewCreator::emptyAll() {
  // An instance goes with its container; destroying what is already going is harmless.
  for (auto* list : {&InstantiatedFilterList, &LiveFilterList, &LiveFilterButtonList,
                     &InstantiatedTransitionList, &LiveTransitionList, &LiveTransitionButtonList,
                     &LiveVideoEffectButtonList, &LivePreviewList}) {
    // The references may already be empty, for instance when an object was destroyed elsewhere, so
    // each is resolved before use.
    for (engine::Ref<engine::Object>& o : *list)
      if (engine::Object* alive = o.get()) world()->destroy(alive);
    // Clearing makes the next build start its lists at position 0. CurrentXPos is not reset, so
    // new stages stand further along than the old ones.
    list->clear();
  }
}

// Clearing one picker clears all three, because filter and transition stages share LivePreviewList
// and only one picker's items are kept at a time.
void LivePreviewCreator::ClearFilterList() { emptyAll(); }
void LivePreviewCreator::ClearTransitionList() { emptyAll(); }
void LivePreviewCreator::ClearVideoEffectList() { emptyAll(); }

void LivePreviewCreator::GenerateLivePreviewForFilter(std::string size) {
  buildLive(Kind::Filter, size);
}

void LivePreviewCreator::GenerateLivePreviewForTransition(std::string size) {
  buildLive(Kind::Transition, size);
}

void LivePreviewCreator::buildLive(Kind kind, const std::string& size) {
  // The optional is empty when the text is no aspect code; the second test below also turns away a
  // valid aspect without a template variant.
  const std::optional<Aspect> aspect = parseAspect(size);
  // Refused before emptying: a wrong code leaves the pickers as they are.
  if (!aspect || !hasTemplateVariant(*aspect)) {
    engine::log::error(engine::cat(
        kind == Kind::Filter ? "GenerateLivePreviewForFilter" : "GenerateLivePreviewForTransition",
        ": '", size, "' is not an aspect code 0, 1 or 2; the picker is not built"));
    return;
  }
  emptyAll();
  const std::size_t n = kind == Kind::Filter ? FilterList.size() : TransitionList.size();
  // Each item has its own guard, so one with a missing template or button is logged and the loop
  // goes on with the next.
  for (std::size_t i = 0; i < n; ++i)
    engine::guarded("Live preview item not built: ", [&] { buildLiveItem(kind, i, *aspect); });
}

// Sets up one item in order: stage, camera and texture, then the instance in its slot, then the
// button that shows the texture. It throws when a required part is missing, and buildLive's guard
// catches that.
void LivePreviewCreator::buildLiveItem(Kind kind, std::size_t i, Aspect aspect) {
  const bool filter = kind == Kind::Filter;
  engine::Object* containerTemplate = LivePreviewContainer.get();
  if (!containerTemplate) throw std::runtime_error("no LivePreviewContainer in the scene");
  engine::Object* container = world()->instantiate(*containerTemplate);
  container->setActive(true);
  container->transform().setPosition({static_cast<float>(CurrentXPos), kContainerDepth, 0});
  // Listed before the checks that can throw, so emptyAll can still destroy the stage of an item
  // that failed half-way.
  LivePreviewList.emplace_back(container);
  // All live instances share one layer and all cameras one mask, so only the distance between
  // stages keeps a camera from drawing its neighbour's item.
  CurrentXPos += kContainerSpacing;
  engine::Object* cameraObject = childAt(container, 0);
  engine::Camera* camera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
  if (!camera) throw std::runtime_error("the preview container has no camera as its first child");
  // Starts switched off and is turned on by setCameras when the picker opens.
  cameraObject->setActive(false);
  // The mask has one bit per layer, so this sets just the preview layer's bit; layer 5, say, would
  // give 32.
  camera->cullingMask = 1u << kLivePreviewLayer;

  const AspectInfo& info = aspectInfo(aspect);
  // Each item owns a texture, so size matters: it is a fraction of the aspect's resolution, and
  // RGB565 needs 2 bytes per pixel, half of a 32-bit format, at the price of having no alpha.
  camera->targetTexture = std::make_shared<engine::RenderTexture>(
      info.width / kThumbnailDivisor, info.height / kThumbnailDivisor, engine::ColorFormat::Rgb565,
      engine::DepthFormat::Depth24);
  engine::Object* canvas = childAt(container, 1);
  if (auto* scaler = canvas ? canvas->getComponent<engine::CanvasScaler>() : nullptr)
    if (SetResolution* layout = SetResolution::instance)
      scaler->referenceResolution = layout->Native_9_16;

  const std::shared_ptr<engine::TemplateObject>& source =
      filter ? FilterList[i].Filter : TransitionList[i].Transition;
  // The stage component names the slot; a container without that component falls back to the first
  // child of its canvas. If the component is there but its ThemeParent is empty, the check below
  // throws. The type is qualified because the member of the same name hides it here.
  auto* stage = container->getComponent<orvel::LivePreviewContainer>();
  engine::Object* slot = stage ? stage->ThemeParent.get() : childAt(canvas, 0);
  if (!source || !source->root() || !slot)
    throw std::runtime_error(engine::cat("item ", i, " has no template or no slot to show it in"));
  // The slot gets the aspect's full size first, since fillParent below fits the instance to it.
  if (slot->transform().isRect())
    slot->transform().setRectSize(
        {static_cast<float>(info.width), static_cast<float>(info.height)});
  engine::Object* made = world()->instantiate(*source->root(), slot);
  (filter ? InstantiatedFilterList : InstantiatedTransitionList).emplace_back(made);
  fillParent(*made);
  // The camera's mask is tested against each object's own layer, so setting the root's layer alone
  // would leave the children out of the thumbnail.
  made->forEach([](engine::Object& o) { o.setLayer(kLivePreviewLayer); });
  (filter ? LiveFilterList : LiveTransitionList).emplace_back(made);
  // Filters are shown only while their picker is open; transitions keep playing, only their
  // cameras stop.
  made->setActive(!filter);
  // Applied to the copy, so the catalogue's source template keeps its own variant state.
  showAspectVariant(*made, aspect);
  // A transition shows its movement on the user's photos; without them its slots stay as the
  // template made them.
  if (ExportController* ec = ExportController::instance; ec && !filter)
    if (auto* manager = made->getComponent<MultipleImageManager>())
      manager->showPhotos(aspect, ec->_UserImages);
  if (stage)
    setText(stage->_ThemeName.get(),
            filter ? FilterList[i].FilterName : TransitionList[i].TransitionName);

  // buildLive has already refused aspects without a variant, so the last branch stands for the
  // square one.
  engine::Ref<engine::Object>& buttonTemplate = aspect == Aspect::Portrait ? ThemeContainer_Portrait
                                                : aspect == Aspect::InstaPortrait
                                                    ? ThemeContainer_InstaPortrait
                                                    : ThemeContainer_Square;
  engine::Object* button = makeButton(
      buttonTemplate.get(), filter ? FilterList[i].FilterName : TransitionList[i].TransitionName,
      filter ? FilterList[i].isNew : TransitionList[i].isNew,
      filter ? LiveFilterButtonList : LiveTransitionButtonList);
  // Button and camera share the same texture, so whatever the camera draws appears in the
  // thumbnail without copying.
  if (engine::Object* thumb = thumbnailOf(button))
    if (auto* raw = thumb->getComponent<engine::UiRawImage>())
      raw->renderTexture = camera->targetTexture;
  if (auto* select = button->getComponent<ThemeContainer>()) {
    if (engine::Button* b = select->_SelectThemeOrTransaction.get()) {
      b->object().setActive(true);
      // The listener keeps its own copy of the catalogue index, because the click comes long after
      // this call has returned.
      const int index = static_cast<int>(i);
      // Drops listeners that may be on the button already, so a click leads to one selection only.
      b->onClick.removeAllListeners();
      if (filter)
        b->onClick.addListener([this, index] { OnSelectFilter(index); });
      else
        b->onClick.addListener([this, index] { OnSelectTransition(index); });
    }
  }
}

// Either returns a button or throws, so callers use the result without a null check. The button
// goes into the list the caller passes, which is what mark and emptyAll work on later.
engine::Object* LivePreviewCreator::makeButton(engine::Object* buttonTemplate,
                                               const std::string& name, bool isNew,
                                               std::vector<engine::Ref<engine::Object>>& buttons) {
  if (!buttonTemplate) throw std::runtime_error("no button template for this picker");
  engine::Object* button = world()->instantiate(*buttonTemplate, ThemePreviewParent.get());
  button->setActive(true);
  // Sets scale and position explicitly, so the button does not depend on the transform it had as a
  // template.
  button->transform().setLocalScale({1, 1, 1});
  button->transform().setLocalPosition({0, 0, 0});
  buttons.emplace_back(button);
  if (engine::Object* caption = childAt(button, 1))
    setText(caption->getComponentInChildren<engine::UiText>(true), name);
  // Set both ways, so the badge's state in the template does not matter.
  if (engine::Object* badge = childAt(button, 3)) badge->setActive(isNew);
  return button;
}

// The size argument is ignored: these buttons show a still sprite, so no stage, camera or aspect
// check is needed and LivePreviewList stays empty.
void LivePreviewCreator::GenerateLivePreviewForVideoEffect(std::string) {
  emptyAll();
  for (std::size_t i = 0; i < VideoEffectList.size(); ++i) {
    engine::guarded("Video effect button not built: ", [&] {
      // The type is written with its namespace because inside the class the plain name means the
      // member list.
      const orvel::VideoEffectList& entry = VideoEffectList[i];
      engine::Object* button = makeButton(ThemeContainer_Video.get(), entry.VideoEffectName,
                                          entry.isNew, LiveVideoEffectButtonList);
      if (engine::Object* thumb = thumbnailOf(button))
        if (auto* image = thumb->getComponent<engine::UiImage>()) image->sprite = entry.Thumb;
      if (auto* select = button->getComponent<ThemeContainer>()) {
        if (engine::Button* b = select->_SelectThemeOrTransaction.get()) {
          b->object().setActive(true);
          const int index = static_cast<int>(i);
          b->onClick.removeAllListeners();
          b->onClick.addListener([this, index] { OnSelectVideoEffect(index); });
        }
      }
    });
  }
}

// ---- Opening and closing ----

void LivePreviewCreator::setCameras(std::size_t count, bool on) {
  // The second bound guards against a count larger than the list. The camera is switched through
  // its object, the stage's first child, and stages already gone are skipped.
  for (std::size_t i = 0; i < count && i < LivePreviewList.size(); ++i)
    if (engine::Object* cameraObject = childAt(LivePreviewList[i].get(), 0))
      cameraObject->setActive(on);
}

void LivePreviewCreator::openPanel(engine::Ref<engine::Object>& panel, const char* logLine) {
  engine::log::info(logLine);
  setActive(panel, true);
  // The buttons' strip is shared by the three pickers and shows with whichever is open.
  setActive(ThemePreviewParent, true);
}

// The counterpart of openPanel: it hides the shared strip too, then calls the host's
// ActivateFooter.
void LivePreviewCreator::closePanel(engine::Ref<engine::Object>& panel) {
  setActive(panel, false);
  setActive(ThemePreviewParent, false);
  hostCall("ActivateFooter", {""}, "Failed To Call ActivateFooter ");
}

void LivePreviewCreator::ActivateFilterSelector(std::string) {
  openPanel(FilterSelectPanel, "ActivateFilterSelector Called");
  // Filter instances were built inactive, so they are shown before their cameras start drawing.
  for (auto& o : LiveFilterList) setActive(o, true);
  setCameras(LivePreviewList.size(), true);
}

void LivePreviewCreator::ActivateTransitionSelector(std::string) {
  openPanel(TransitionSelectPanel, "ActivateTransitionSelector Called");
  // The count comes from the transition list, so if filters were built last it is 0 and their
  // cameras stay off. The instances need no switching, as they have been active since they were
  // built.
  setCameras(InstantiatedTransitionList.size(), true);
}

void LivePreviewCreator::ActivateVideoEffectSelector(std::string) {
  openPanel(VideoEffectSelectPanel, "ActivateVideoEffectSelector Called");
}

// Undoes ActivateFilterSelector: instances and cameras go off first, then the panel closes and the
// host is told.
void LivePreviewCreator::DeactivateFilterSelector() {
  for (auto& o : LiveFilterList) setActive(o, false);
  setCameras(LivePreviewList.size(), false);
  closePanel(FilterSelectPanel);
}

void LivePreviewCreator::DeactivateTransitionSelector() {
  // Only the cameras stop; the instances stay active and are not restarted when the picker opens
  // again.
  setCameras(InstantiatedTransitionList.size(), false);
  closePanel(TransitionSelectPanel);
}

void LivePreviewCreator::DeactivateVideoEffectSelector() { closePanel(VideoEffectSelectPanel); }

void LivePreviewCreator::DeactivateFilterOrTransitions() {
  ExportController* ec = ExportController::instance;
  // Without a controller the filter picker is the one closed. The video effect picker has its own
  // call and is not handled here.
  if (ec && ec->_IsMultiTransaction)
    DeactivateTransitionSelector();
  else
    DeactivateFilterSelector();
}

// ---- Selection ----

bool LivePreviewCreator::parseIndex(const std::string& text, std::size_t catalogueSize,
                                    const char* message, int* out) {
  // For a catalogue of 10 items \"0\" to \"9\" pass, while \"10\", \"-1\" and \"abc\" are refused;
  // an empty catalogue refuses everything. The result is written only on success.
  const std::optional<long long> i = engine::parseInt(text);
  if (!i || *i < 0 || static_cast<unsigned long long>(*i) >= catalogueSize) {
    // The size is made signed before 1 is taken off, so an empty catalogue logs -1 as its upper
    // end instead of a huge wrapped number.
    engine::log::error(engine::cat(message, ": '", text, "' is not an item of the catalogue (0 to ",
                                   static_cast<long long>(catalogueSize) - 1,
                                   "); the selection is unchanged"));
    return false;
  }
  *out = static_cast<int>(*i);
  return true;
}

void LivePreviewCreator::LoadFilterWithID(std::string index) {
  int i = 0;
  // The index must be checked here, because OnSelectFilter takes its argument as it comes; a
  // clicked button already carries a valid one.
  if (parseIndex(index, FilterList.size(), "LoadFilterWithID", &i)) OnSelectFilter(i);
}

void LivePreviewCreator::LoadTransitionWithID(std::string index) {
  int i = 0;
  if (parseIndex(index, TransitionList.size(), "LoadTransitionWithID", &i)) OnSelectTransition(i);
}

void LivePreviewCreator::LoadVideoEffectWithID(std::string index) {
  int i = 0;
  if (parseIndex(index, VideoEffectList.size(), "LoadVideoEffectWithID", &i))
    OnSelectVideoEffect(i);
}

// The shared part of a selection: it flags loading, sets the clock to normal speed, shows the
// loading panel and stores the index. It loads no template itself. The field is null when there is
// no ExportController, and nothing is stored then.
void LivePreviewCreator::select(int i, int* field) {
  if (TemplateLoader* loader = TemplateLoader::instance) loader->IsDataLoading = true;
  world()->clock().setTimeScale(1);
  if (SettingController* settings = SettingController::instance)
    setActive(settings->_MyLoadingPanel, true);
  if (field) *field = i;
}

// Each kind of item has its own index field in ExportController, so choosing a filter leaves the
// stored transition and video effect as they were.
void LivePreviewCreator::OnSelectFilter(int i) {
  ExportController* ec = ExportController::instance;
  select(i, ec ? &ec->_CurrnetFilterSelctedIndex : nullptr);
  engine::log::info(engine::cat("Filter No is : ", i));
}

void LivePreviewCreator::OnSelectTransition(int i) {
  ExportController* ec = ExportController::instance;
  select(i, ec ? &ec->TransitionID : nullptr);
}

void LivePreviewCreator::OnSelectVideoEffect(int i) {
  ExportController* ec = ExportController::instance;
  select(i, ec ? &ec->VideoEffectID : nullptr);
}

// ---- The user's photo and the marks ----

void LivePreviewCreator::ApplyUserImageToLiveFilter() {
  ExportController* ec = ExportController::instance;
  if (!ec) return;
  // The photo is put on the instances, not on the catalogue's templates, so it has to be applied
  // again after the filter picker is rebuilt.
  for (auto& o : InstantiatedFilterList) {
    engine::Object* made = o.get();
    auto* data = made ? made->getComponent<FilterData>() : nullptr;
    if (!data) continue;
    // All three aspect lists are filled, so the photo is in place whichever variant the instance
    // shows.
    for (auto* lists :
         {&data->_ImageLists_Portrait, &data->_ImageLists_Square, &data->_ImageLists_InstaPortrait})
      for (UserImageList& list : *lists)
        for (auto& image : list._Images)
          if (auto* ui = dynamic_cast<engine::UiImage*>(image.get())) ui->sprite = ec->_UserImage;
  }
}

// Repaints every border so that one button stands out: with 5 buttons and i = 2, button 2 gets the
// selected border and 0, 1, 3 and 4 the plain one.
void LivePreviewCreator::mark(std::vector<engine::Ref<engine::Object>>& buttons, int i) {
  if (!hasTemplateVariant(currentAspect())) return;
  SettingController* settings = SettingController::instance;
  // An index outside the list leaves the present marks alone instead of clearing them.
  if (!settings || i < 0 || static_cast<std::size_t>(i) >= buttons.size()) return;
  for (std::size_t k = 0; k < buttons.size(); ++k)
    if (engine::Object* border = borderOf(buttons[k].get()))
      if (auto* image = border->getComponent<engine::UiImage>())
        image->sprite = static_cast<int>(k) == i ? settings->_SelectedThemeBorder
                                                 : settings->_UnSelectedThemeBorder;
}

// These three only move the visible mark; storing the choice is the work of the OnSelect methods.
void LivePreviewCreator::FilterSelector(int i) { mark(LiveFilterButtonList, i); }
void LivePreviewCreator::TransitionSelector(int i) { mark(LiveTransitionButtonList, i); }
void LivePreviewCreator::VideoEffectSelector(int i) { mark(LiveVideoEffectButtonList, i); }

}  // namespace orvel
