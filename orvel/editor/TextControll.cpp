/*
 * Runs the editing surface laid over the preview, from choosing a text style to saving where the
 * overlays sit. A style request clears the selection, then a routine reads the bundle and hands
 * its object to LoadText. A layout runs from layoutFor through surfaceFor to setTouchBounds, so
 * surface size, scale and drag limits change together, while lateUpdate starts one when the
 * composition's aspect changes. At export, the writer registered in awake copies placements out of
 * the index-aligned lists of LoadText and StickerManager into ShowToast and ExportController.
 */
#include "orvel/editor/TextControll.h"

#include <cmath>
#include <stdexcept>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/textrender/UiTextMesh.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ExportWriters.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ShowToast.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/EditorBundles.h"
#include "orvel/editor/EditorPlayback.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/export/EditTextData.h"
#include "orvel/preview/Projector.h"

namespace sticker::EditText {

TextControll* TextControll::instance = nullptr;

namespace {

// A snapshot of an overlay's text object as the user left it: the export instantiates it, so
// the video shows the overlay's style (colour, gradient, font, shadow, pattern) and not only the
// style bundle's own look.
std::shared_ptr<engine::TemplateObject> snapshot(
    engine::Object* textObject, const std::shared_ptr<engine::TemplateObject>& style) {
  // With no text object to copy, the style's own template stands in, so the record still has
  // something to instantiate.
  if (!textObject) return style;
  return std::make_shared<engine::TemplateObject>(engine::World::cloneTree(*textObject));
}

}  // namespace

void TextControll::reflect(engine::TypeBuilder<TextControll>& t) {
  t.field("_RawImage", &TextControll::_RawImage)
      .field("_TextCanvas", &TextControll::_TextCanvas)
      .field("_TextControllCanvas", &TextControll::_TextControllCanvas)
      .field("_9x16_Scale", &TextControll::_9x16_Scale)
      .field("_16x9_Scale", &TextControll::_16x9_Scale)
      .field("_1x1_Scale", &TextControll::_1x1_Scale)
      .field("_TextCamera", &TextControll::_TextCamera)
      .field("_CompositionCamera", &TextControll::_CompositionCamera);
  // Callers find these methods by their string, so changing a string cuts off whoever sends that
  // name, even though the code still compiles.
  t.method("AddText", &TextControll::AddText)
      .method("changeThemeStyle", &TextControll::changeThemeStyle)
      .method("StickerRenderTexture", &TextControll::StickerRenderTexture)
      .method("AddTextOn", &TextControll::AddTextOn)
      .method("AddTextOff", &TextControll::AddTextOff)
      .method("RawImageClick", &TextControll::RawImageClick);
}

void TextControll::awake() {
  instance = this;
  // The writer looks up instance when it runs instead of capturing this, so a call made after the
  // component is gone does nothing.
  orvel::setExportWriter([] {
    if (instance) instance->exportPlacements();
  });
}

void TextControll::onDestroy() {
  // If another TextControll has awoken since, instance and the writer already belong to it, and
  // clearing them here would leave its export without placements.
  if (instance != this) return;
  instance = nullptr;
  orvel::setExportWriter(nullptr);
}

void TextControll::onEnable() { setTouchBounds(); }

void TextControll::lateUpdate() {
  // The overlays are drawn into whatever texture the composition is drawn into this frame.
  engine::Camera* text = _TextCamera.get();
  engine::Camera* composition = _CompositionCamera.get();
  if (text && composition && text->targetTexture != composition->targetTexture)
    text->targetTexture = composition->targetTexture;
  // A tap beside the selected text or sticker deselects it; with nothing selected the surface
  // lets taps through to the preview (which pauses on a tap).
  if (engine::UiRawImage* surface = _RawImage.get()) surface->raycastTarget = anySelected();
  // The editor follows the composition into another aspect.
  if (const orvel::ExportController* ec = orvel::ExportController::instance;
      ec && followed_ != ec->CurrentSize) {
    // The first aspect seen is laid out unless it is portrait, which the default 720 by 1280
    // already matches. Later changes are laid out whatever they are, including a return to
    // portrait. Until an ExportController exists, followed_ stays empty.
    const bool first = !followed_;
    followed_ = ec->CurrentSize;
    if (!first || *followed_ != orvel::Aspect::Portrait) layoutFor(*followed_);
  }
}

void TextControll::layoutForComposition() {
  const orvel::ExportController* ec = orvel::ExportController::instance;
  layoutFor(ec ? ec->CurrentSize : orvel::Aspect::Portrait);
}

bool TextControll::anySelected() const {
  // An outline left switched on under a hidden button does not count: the button must be active in
  // the hierarchy, while the outline is judged by its own flag.
  auto shown = [](engine::Object* button, engine::Object* outline) {
    return button && outline && button->activeInHierarchy() && outline->activeSelf();
  };
  if (LoadText* load = LoadText::instance)
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
        if (shown(b.get(), click->rotateObject.get())) return true;
  if (StickerManager* stickers = StickerManager::instance)
    for (auto& b : stickers->stickerOutline)
      if (auto* click = b.get() ? b->getComponent<StickerButtonClick>() : nullptr)
        if (shown(b.get(), click->rotateObject.get())) return true;
  return false;
}

void TextControll::AddText(std::string stylePath) {
  layoutForComposition();
  RawImageClick();
  // "Asset" makes the routine empty the panel, pause the preview and open the panel; "Style", sent
  // by changeThemeStyle, skips these and just replaces BundleText.
  startRoutine("EditTextStylePath", EditTextStylePath(std::move(stylePath), "Asset"));
}

void TextControll::changeThemeStyle(std::string stylePath) {
  LoadText* load = LoadText::instance;
  // The cast also covers a negative index: -1 becomes a huge unsigned value and fails the
  // comparison.
  if (load && static_cast<std::size_t>(_CurrentTextIndex) < load->_EditTextChildParentList.size())
    if (engine::Object* holder =
            load->_EditTextChildParentList[static_cast<std::size_t>(_CurrentTextIndex)].get())
      for (std::size_t i = 0; i < holder->childCount(); ++i) world()->destroy(holder->child(i));
  startRoutine("EditTextStylePath", EditTextStylePath(std::move(stylePath), "Style"));
}

// Both strings are taken by value because the routine keeps using them after its first suspension,
// when the caller's own strings may be gone.
engine::Routine TextControll::EditTextStylePath(std::string path, std::string state) {
  RawImageClick();
  LoadText* load = LoadText::instance;
  if (state == "Asset" && load)
    if (engine::Object* panelParent = load->EditableTextPerent.get())
      for (std::size_t i = 0; i < panelParent->childCount(); ++i)
        world()->destroy(panelParent->child(i));
  if (load && state == "Asset") load->styleLoading(true);
  // Suspending here returns control to the engine after styleLoading(true) and before the bundle
  // is read.
  co_await engine::seconds(0.01);
  // The preview holds still while the style loads, not only once it is in: what plays meanwhile
  // would be gone by the time the user types.
  if (state == "Asset") pausePreviewForPanel();
  BundleMain style;
  co_await loadBundleMain(path, nullptr, &style);
  // LoadText may have been destroyed or replaced during the waits, so the pointer from before them
  // must not be used again.
  load = LoadText::instance;
  // Released ahead of the failure check, so a bundle that opened but gave no object is let go as
  // well.
  if (style.bundle) style.bundle->release(false);  // keeping the object taken from it
  if (!style.object) {
    if (load) load->styleLoading(false);
    // Undoes the pause made above, which "Style" never made. On success this routine leaves the
    // preview paused behind the open panel.
    if (state == "Asset") resumePreviewAfterPanel();
    orvel::reportLoadFailure("style", path, style.error);
    co_return;
  }
  if (!load) co_return;
  load->BundleText = style.object;
  // The new style is already in BundleText when the panel opens. The guard keeps an exception from
  // openPanel from skipping the styleLoading(false) below.
  if (state == "Asset") engine::guarded("AddText: ", [&] { load->openPanel(); });
  load->styleLoading(false);
}

void TextControll::StickerRenderTexture(std::string sizeFlag) {
  // Text that is not a number gives no value, so "abc", "-1" and "3" are all refused before any
  // layout is touched.
  std::optional<long long> flag = engine::parseInt(sizeFlag);
  if (!flag || *flag < 0 || *flag > 2)
    throw std::invalid_argument(
        engine::cat("StickerRenderTexture: '", sizeFlag, "' is not 0, 1 or 2"));
  layoutFor(*flag == 2   ? orvel::Aspect::Square
            : *flag == 1 ? orvel::Aspect::Landscape
                         : orvel::Aspect::Portrait);
}

void TextControll::layoutFor(orvel::Aspect aspect) {
  // Must come first: it sets _ScreenWidth and _ScreenHeight, which the buttons and the limits
  // below are computed from.
  surfaceFor(aspect);
  LoadText* load = LoadText::instance;
  StickerManager* stickers = StickerManager::instance;
  if (load)
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr) {
        // Text buttons hold their own copy of the surface size, which would go stale after an
        // aspect change.
        click->screenWidth = _ScreenWidth;
        click->screenHeight = _ScreenHeight;
      }
  // Overlays outside the new surface come back inside it, 80 units from its edge, on each side
  // shorter than the tallest surface (so portrait keeps its height, landscape its width).
  const engine::Vec2 half{_ScreenWidth / 2.0f, _ScreenHeight / 2.0f};
  // On a 720 by 720 surface half is 360, so a holder at x = 500 moves to 280 and one at -500 to
  // -280, while one at 350 stays.
  auto pull = [&](engine::Object* holder, engine::Object* button) {
    if (!holder) return;
    engine::Vec3 p = holder->transform().localPosition();
    bool moved = false;
    for (int axis = 0; axis < 2; ++axis) {
      const float limit = axis == 0 ? half.x : half.y;
      // A side of 1280 has a half of exactly 640 and is skipped here, so nothing is pulled along
      // it.
      if (limit >= 640) continue;
      float& v = axis == 0 ? p.x : p.y;
      // Tests the holder's position, not its extent: an overlay that merely sticks out over the
      // edge is left alone, as is one exactly on the limit.
      if (std::abs(v) > limit) {
        v = std::copysign(limit - 80, v);
        moved = true;
      }
    }
    if (!moved) return;
    holder->transform().setLocalPosition(p);
    // The button has a transform of its own and would stay behind at the old place if just the
    // holder moved.
    if (button) button->transform().setLocalPosition(p);
  };
  // The button list is checked separately, so a holder without a button is still brought in.
  if (load)
    for (std::size_t i = 0; i < load->_EditTextChildParentList.size(); ++i)
      pull(load->_EditTextChildParentList[i].get(),
           i < load->_EditTextOutline.size() ? load->_EditTextOutline[i].get() : nullptr);
  if (stickers)
    for (std::size_t i = 0; i < stickers->stickerChildParentList.size(); ++i)
      pull(stickers->stickerChildParentList[i].get(),
           i < stickers->stickerOutline.size() ? stickers->stickerOutline[i].get() : nullptr);
  // 4:5 is stored as 0, the same as portrait, so this flag alone cannot tell the two apart.
  if (auto* state = orvel::ShowToast::instance)
    state->_SizeFlag = aspect == orvel::Aspect::Square      ? 2
                       : aspect == orvel::Aspect::Landscape ? 1
                                                            : 0;
  orvel::CleanMomory();
}

void TextControll::surfaceFor(orvel::Aspect aspect) {
  const orvel::AspectInfo& info = orvel::aspectInfo(aspect);
  // A reference, so the result is stored in the field for the aspect; portrait and 4:5 share one,
  // recomputed at each layout. A projector 540 wide showing a 720 wide aspect gives 0.75. With no
  // projector, or one whose width is still 0, the field keeps its last value.
  engine::Vec3& scale = byAspect(aspect, _9x16_Scale, _9x16_Scale, _1x1_Scale, _16x9_Scale);
  // As large as the preview shows the aspect: its projector's width on the same kind of canvas.
  if (orvel::Projector* p = orvel::Projector::instance)
    if (engine::UiRawImage* shown =
            byAspect(aspect, p->PreviewProjector_720X1280, p->PreviewProjector_720X900,
                     p->PreviewProjector_720X720, p->PreviewProjector_1280X720)
                .get())
      if (const float w = shown->transform().rectSize().x; w > 0)
        scale = engine::Vec3::one() * (w / static_cast<float>(info.width));
  _ScreenWidth = info.width;
  _ScreenHeight = info.height;
  if (engine::UiRawImage* surface = _RawImage.get()) {
    surface->object().setActive(true);
    // Size and scale are set apart: the rect stays in editor units, so overlay positions mean the
    // same however large the preview is shown.
    surface->transform().setRectSize(
        {static_cast<float>(info.width), static_cast<float>(info.height)});
    surface->transform().setLocalScale(scale);
  }
  // Has to follow the resize, because the bounds are read back from the surface's rect.
  setTouchBounds();
}

void TextControll::compositionSurface() {
  const orvel::ExportController* ec = orvel::ExportController::instance;
  surfaceFor(ec ? ec->CurrentSize : orvel::Aspect::Portrait);
}

void TextControll::setTouchBounds() {
  MovementManager* m = MovementManager::instance;
  engine::UiRawImage* surface = _RawImage.get();
  if (!m || !surface) return;
  const engine::Vec2 size = surface->transform().rectSize();
  // A 720 by 1280 surface gives 324 and 576, short of its half sizes of 360 and 640, so the limits
  // lie inside the edges.
  m->maxXPosition = 0.45f * size.x;
  m->maxYPosition = 0.45f * size.y;
}

void TextControll::AddTextOn() {
  if (auto* o = _TextCanvas.get()) o->setActive(true);
  if (auto* o = _TextControllCanvas.get()) o->setActive(true);
}

void TextControll::AddTextOff() {
  if (auto* o = _TextCanvas.get()) o->setActive(false);
  if (auto* o = _TextControllCanvas.get()) o->setActive(false);
}

void TextControll::RawImageClick() {
  // Goes through all text buttons instead of trusting _CurrentTextIndex, so no outline depends on
  // that index being up to date.
  if (LoadText* load = LoadText::instance)
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
        click->RawImageClick();
  if (auto* stickers = StickerManager::instance) stickers->DeSelectedSticker();
}

void TextControll::ExportStickerTextPos() {
  orvel::ShowToast* state = orvel::ShowToast::instance;
  LoadText* load = LoadText::instance;
  if (!state) return;
  // Cleared before LoadText is checked, so an export without a text editor does not inherit the
  // texts of an earlier one.
  state->textData.clear();
  if (!load) return;
  // An exception ends the loop but keeps the records already added, and the sticker and video
  // writers still run afterwards.
  engine::guarded("QRX TextData Export Ex:", [&] {
    for (std::size_t i = 0; i < load->_EditTextChildParentList.size(); ++i) {
      engine::Object* holder = load->_EditTextChildParentList[i].get();
      engine::Object* textObject =
          i < load->_EditTextList.size() ? load->_EditTextList[i].get() : nullptr;
      if (!holder) throw std::runtime_error(engine::cat("overlay ", i, " has no holder"));
      if (auto* edit = textObject ? textObject->getComponent<orvel::EditTextData>() : nullptr;
          edit && !edit->_Text.empty()) {
        // The first entry supplies the size. The mesh is read after the plain text, so it wins if
        // both exist; its size is rounded, 42.6 becoming 43.
        const orvel::TextDetails& first = edit->_Text[0];
        if (!first._Text.empty())
          if (auto* plain = dynamic_cast<engine::UiText*>(first._Text[0].get()))
            tempTextSize = static_cast<int>(plain->fontSize);
        if (!first._Lettrix.empty())
          if (auto* mesh = dynamic_cast<engine::UiTextMesh*>(first._Lettrix[0].get()))
            tempTextSize = static_cast<int>(std::lround(mesh->fontSize));
      }
      orvel::TextExportData record;
      const engine::Transform& t = holder->transform();
      const engine::Vec3 p = t.localPosition();
      // The snapshot carries the look, while placement comes from the holder. A list shorter than
      // the holders makes at() throw into the guard instead of reading past its end.
      record.textObject = snapshot(textObject, load->_TextAssetList.at(i));
      record.textPosition = {p.x, p.y};
      record.Rotation = t.localRotation();
      record.localScale = t.localScale();
      record.textSize = t.rectSize();
      record._TextString = load->_TextString.at(i);
      record._TextSize = tempTextSize;
      // Added once complete, so an exception above never leaves a half-filled record in the list.
      state->textData.push_back(std::move(record));
    }
  });
}

void TextControll::ExportStickerPos() {
  orvel::ShowToast* state = orvel::ShowToast::instance;
  StickerManager* stickers = StickerManager::instance;
  if (!state) return;
  state->StickerData.clear();
  if (!stickers) return;
  for (std::size_t i = 0; i < stickers->stickertList.size(); ++i) {
    engine::Object* holder = i < stickers->stickerChildParentList.size()
                                 ? stickers->stickerChildParentList[i].get()
                                 : nullptr;
    // A sticker without a holder is skipped, where a text without one stops its loop. Positions in
    // StickerData therefore need not match those in stickertList.
    if (!holder) continue;
    const engine::Transform& t = holder->transform();
    const engine::Vec3 p = t.localPosition();
    // Unlike texts, stickers are passed on as their loaded template, with no snapshot taken.
    state->StickerData.push_back(
        {stickers->stickertList[i], {p.x, p.y}, t.localRotation(), t.localScale()});
  }
}

void TextControll::exportVideoPosition() {
  orvel::ExportController* ec = orvel::ExportController::instance;
  LoadText* load = LoadText::instance;
  engine::Object* view = load ? load->VideoTouchView.get() : nullptr;
  // Without a touch view the controller's earlier video values stay as they are.
  if (!ec || !view) return;
  const engine::Transform& t = view->transform();
  const engine::Vec3 p = t.localPosition();
  const engine::Quat q = t.localRotation();
  ec->Video_Position = {p.x, p.y};
  ec->Video_Rotation = {q.x, q.y, q.z, q.w};
  ec->Video_localScale = t.localScale();
}

void TextControll::exportPlacements() {
  ExportStickerTextPos();
  ExportStickerPos();
  exportVideoPosition();
}

}  // namespace sticker::EditText
