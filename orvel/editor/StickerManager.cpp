/*
 * Keeps the user's stickers as parallel lists in which entry i is the holder, template, button and
 * button size of sticker i. AddSticker starts a routine that makes a holder, places the template
 * in it and passes the result to addPlaced, which fills the lists and selects the newcomer. A
 * pressed button finds its index by searching the button list, hands its holder to MovementManager
 * and then follows that holder in lateUpdate. Code that adds or removes a sticker must change the
 * lists together.
 */
#include "orvel/editor/StickerManager.h"

#include <filesystem>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/Placement.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/EditorLists.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/TextControll.h"
#include "orvel/preview/TemplateLoader.h"

namespace sticker::EditText {

StickerManager* StickerManager::instance = nullptr;
StickerButtonClick* StickerButtonClick::instance = nullptr;

namespace {
// Null when there is no button, no click component or no outline set, so callers test the result.
engine::Object* outlineOf(engine::Object* button) {
  auto* click = button ? button->getComponent<StickerButtonClick>() : nullptr;
  return click ? click->rotateObject.get() : nullptr;
}
}  // namespace

void StickerData::reflect(engine::TypeBuilder<StickerData>& t) {
  t.field("_StickerObject", &StickerData::_StickerObject);
}

void StickerManager::reflect(engine::TypeBuilder<StickerManager>& t) {
  t.field("stickerParent", &StickerManager::stickerParent)
      .field("_MoveButtonPrefabe", &StickerManager::_MoveButtonPrefabe)
      .field("_MoveButtonParant", &StickerManager::_MoveButtonParant)
      .field("_StickerChildParent", &StickerManager::_StickerChildParent);
  t.method("AddSticker", &StickerManager::AddSticker)
      .method("changeThemeStyle", &StickerManager::changeThemeStyle)
      .method("DeSelectedSticker", &StickerManager::DeSelectedSticker)
      .method("CleareStickerData", &StickerManager::CleareStickerData);
}

void StickerManager::awake() {
  instance = this;
  // The step captures this, so it must not run once the manager is gone.
  reset_ = orvel::ResetStep(orvel::ResetStage::Templates, "stickers", [this] {
    // An aspect change reloads the template under the user's stickers: they stay.
    if (auto* loader = orvel::TemplateLoader::instance; loader && loader->IsCanvasChange) return;
    CleareStickerData();
  });
}

void StickerManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void StickerManager::changeThemeStyle(std::string) {}

void StickerManager::AddSticker(std::string path) {
  if (auto* control = TextControll::instance) {
    control->RawImageClick();
    control->layoutForComposition();
  }
  startRoutine("AddSticker", addRoutine(std::move(path)));
}

// The path is taken by value because the routine is suspended while the template loads, when a
// caller's string could already be gone.
engine::Routine StickerManager::addRoutine(std::string path) {
  orvel::CleanMomory();
  orvel::ExportController* ec = orvel::ExportController::instance;
  // The file name without folder and last extension is the key: "stickers/star.bundle" gives
  // "star".
  const std::string name = std::filesystem::path(path).stem().string();
  std::shared_ptr<engine::Bundle> kept;
  // Reusing a bundle that is still loaded avoids reading the file again. Released ones are passed
  // over, and if several entries match, the last is taken.
  if (ec)
    for (const orvel::AssetBundleStore& store : ec->_AssetBundleStores)
      if (store.prefabName == name && store.assetBundle && !store.assetBundle->released())
        kept = store.assetBundle;
  // Held as a Ref, not a raw pointer, because the holder may be destroyed during the wait below;
  // get() is tested afterwards.
  engine::Ref<engine::Object> holder = newHolder();
  orvel::PlacementRequest request;
  request.bundle = kept;
  request.bundlePath = path;  // read only when no bundle is kept for it
  request.parent = holder.get();
  request.fill = false;  // a sticker keeps its own size and place in the holder
  orvel::Placement placed;
  co_await orvel::placeTemplate(world(), request, {}, &placed);
  // Fetched again because the controller may have changed during the wait.
  ec = orvel::ExportController::instance;
  // Only a bundle loaded just now is added, so a reused one gets no second entry. This precedes
  // the failure check, so a bundle that loaded but could not be placed is still kept for later.
  if (!kept && placed.bundle && ec) ec->_AssetBundleStores.push_back({placed.bundle, name});
  // The lists are still untouched here, so a failure only has the holder to clear away.
  if (!placed.placed() || !holder.get()) {
    destroyLater(holder.get());
    orvel::reportLoadFailure(
        "sticker", path,
        placed.detail.empty() ? placed.error : engine::cat(placed.error, ": ", placed.detail));
    co_return;
  }
  // addPlaced throws when the scene has no button template.
  engine::guarded("AddSticker: ", [&] { addPlaced(placed.object, *holder, *placed.instance); });
}

engine::Object* StickerManager::newHolder() {
  engine::Object* holderTmpl = _StickerChildParent.get();
  if (!holderTmpl) throw std::runtime_error("no sticker holder template in the scene");
  engine::Object* holder = world()->instantiate(*holderTmpl, stickerParent.get(), false);
  holder->setActive(true);
  holder->transform().setLocalPosition({0, 0, 0});
  return holder;
}

// The direct counterpart of addRoutine for a template already in memory: it places without
// waiting, and throws on failure where the routine reports to the host.
void StickerManager::EditTextSet(const std::shared_ptr<engine::TemplateObject>& tmpl) {
  if (!tmpl || !tmpl->root()) throw std::runtime_error("no sticker");
  engine::Object* holder = newHolder();
  orvel::PlacementRequest how;
  how.parent = holder;
  how.fill = false;
  engine::Object* sticker = orvel::placeInstance(*world(), *tmpl->root(), how, {});
  if (!sticker) {
    destroyLater(holder);
    throw std::runtime_error("the sticker gave no object");
  }
  addPlaced(tmpl, *holder, *sticker);
}

void StickerManager::addPlaced(const std::shared_ptr<engine::TemplateObject>& tmpl,
                               engine::Object& holder, engine::Object& sticker) {
  engine::Object* buttonTmpl = _MoveButtonPrefabe.get();
  // Checked before the first push_back, so that this exception leaves the lists aligned.
  if (!buttonTmpl) throw std::runtime_error("no sticker button template in the scene");
  stickerChildParentList.push_back(&holder);
  stickerAssetList.push_back(tmpl);
  stickertList.push_back(tmpl);
  currentStickerObject = &sticker;
  // The button takes the size and position of the visible part named by StickerData. Without one
  // it uses the sticker's own size and sits at the origin.
  auto* data = sticker.getComponent<StickerData>();
  engine::Object* visible = data ? data->_StickerObject.get() : nullptr;
  const engine::Vec2 size =
      visible ? visible->transform().rectSize() : sticker.transform().rectSize();
  stickerBtnSize.push_back(size);
  engine::Object* button = world()->instantiate(*buttonTmpl, _MoveButtonParant.get(), false);
  button->setActive(true);
  button->transform().setLocalPosition(visible ? visible->transform().localPosition()
                                               : engine::Vec3{});
  button->transform().setRectSize(size);
  if (auto* click = button->getComponent<StickerButtonClick>()) {
    // The starting size is kept because lateUpdate passes it to followHolder on each call, rather
    // than a size that has already been changed.
    click->_OrignalWidth = size.x;
    click->_OrignalHeight = size.y;
    click->flag = "sticker";
  }
  stickerOutline.push_back(button);
  if (auto* control = TextControll::instance) control->compositionSurface();
  // Must follow the pushes, since select looks the button up by index: with two stickers present,
  // the third gets index 2.
  select(static_cast<int>(count()) - 1);
}

// Hides the outlines of the whole list before showing one, so at most one sticker is outlined. An
// index outside the list shows none.
void StickerManager::select(int index) {
  _CurrentStickerIndex = index;
  for (auto& b : stickerOutline)
    if (auto* o = outlineOf(b.get())) o->setActive(false);
  if (index >= 0 && static_cast<std::size_t>(index) < stickerOutline.size())
    if (auto* o = outlineOf(stickerOutline[static_cast<std::size_t>(index)].get()))
      o->setActive(true);
  _SelectedEditText = true;
}

// _CurrentStickerIndex keeps its value; the hidden outline is what stops the button from following
// in lateUpdate.
void StickerManager::DeSelectedSticker() {
  for (auto& b : stickerOutline)
    if (auto* o = outlineOf(b.get())) o->setActive(false);
  _SelectedEditText = false;
}

void StickerManager::remove(int index) {
  // Also covers the -1 that a button gets from index() when it is not in the list.
  if (index < 0 || static_cast<std::size_t>(index) >= count()) return;
  const auto at = static_cast<std::size_t>(index);
  // Let go first, so that gestures no longer move a holder about to be destroyed.
  if (auto* m = MovementManager::instance) m->OnReleaseObject();
  destroyLater(stickerChildParentList[at].get());
  // This may be the very button whose DeleteSticker is still running, hence the deferred
  // destruction.
  destroyLater(stickerOutline[at].get());
  // Erasing the same position everywhere keeps the lists aligned. Removing 1 from 0, 1, 2 moves
  // sticker 2 to index 1, and its button needs no update because it looks its index up.
  eraseAt(stickerBtnSize, at);
  eraseAt(stickerOutline, at);
  eraseAt(stickertList, at);
  eraseAt(stickerChildParentList, at);
  eraseAt(stickerAssetList, at);
  _SelectedEditText = false;
  _CurrentStickerIndex = 0;
}

void StickerManager::CleareStickerData() {
  // The objects are destroyed before the lists are cleared, as the lists are how they are reached
  // here.
  for (auto& h : stickerChildParentList) destroyLater(h.get());
  for (auto& b : stickerOutline) destroyLater(b.get());
  stickerChildParentList.clear();
  stickertList.clear();
  stickerAssetList.clear();
  stickerOutline.clear();
  stickerBtnSize.clear();
  currentStickerObject = nullptr;
  _CurrentStickerIndex = 0;
  _SelectedEditText = false;
  if (auto* m = MovementManager::instance) m->OnReleaseObject();
}

// ---- The sticker buttons ----

void StickerButtonClick::reflect(engine::TypeBuilder<StickerButtonClick>& t) {
  t.field("rotateObject", &StickerButtonClick::rotateObject)
      .field("_OrignalWidth", &StickerButtonClick::_OrignalWidth)
      .field("_OrignalHeight", &StickerButtonClick::_OrignalHeight)
      .field("flag", &StickerButtonClick::flag);
  t.method("StickerMoveStart", &StickerButtonClick::StickerMoveStart)
      .method("StickerMoveStop", &StickerButtonClick::StickerMoveStop)
      .method("StickerRawImageClick", &StickerButtonClick::StickerRawImageClick)
      .method("DeleteSticker", &StickerButtonClick::DeleteSticker);
}

void StickerButtonClick::awake() { instance = this; }

void StickerButtonClick::onDestroy() {
  if (instance == this) instance = nullptr;
}

// Searches by object identity on each call, so the answer stays right after removals. It is -1
// without a manager or for a button not in the list.
int StickerButtonClick::index() const {
  StickerManager* m = StickerManager::instance;
  if (!m) return -1;
  for (std::size_t i = 0; i < m->stickerOutline.size(); ++i)
    if (m->stickerOutline[i].get() == &object()) return static_cast<int>(i);
  return -1;
}

void StickerButtonClick::onPointerDown(engine::PointerEvent&) { StickerMoveStart(); }
void StickerButtonClick::onPointerUp(engine::PointerEvent&) { StickerMoveStop(); }

void StickerButtonClick::StickerMoveStart() {
  StickerManager* m = StickerManager::instance;
  const int i = index();
  if (!m || i < 0) return;
  if (flag == "sticker")
    if (auto* move = MovementManager::instance) {
      move->MovementOBJ = m->stickerChildParentList[static_cast<std::size_t>(i)].get();
      // These modes hold only until MovementManager next counts the fingers.
      move->isRotating = true;
      move->isDrag = false;
    }
  // Hides the text overlays' outlines too, because select below only knows the sticker buttons.
  if (LoadText* load = LoadText::instance)
    for (auto& b : load->_EditTextOutline)
      if (auto* c = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
        if (auto* o = c->rotateObject.get()) o->setActive(false);
  m->select(i);
}

void StickerButtonClick::StickerMoveStop() {
  // Without a held holder the gestures have nothing to move and lateUpdate stops following.
  if (auto* move = MovementManager::instance) move->MovementOBJ = nullptr;
}

void StickerButtonClick::lateUpdate() {
  MovementManager* move = MovementManager::instance;
  engine::Object* moved = move ? move->MovementOBJ.get() : nullptr;
  engine::Object* outline = rotateObject.get();
  StickerManager* m = StickerManager::instance;
  // MovementOBJ is shared by the buttons, so only the current sticker's button, with its outline
  // showing, may follow it; otherwise other buttons would jump to that holder.
  if (!moved || !outline || !outline->activeInHierarchy() || !m ||
      index() != m->_CurrentStickerIndex)
    return;
  followHolder(object(), *moved, _OrignalWidth, _OrignalHeight);
}

void StickerButtonClick::StickerRawImageClick() {
  // Two or more fingers mean a turn or pinch, which must not drop the selection.
  if (fingersDown() >= 2) return;
  if (auto* o = rotateObject.get()) o->setActive(false);
  if (auto* m = StickerManager::instance) m->DeSelectedSticker();
}

void StickerButtonClick::DeleteSticker() {
  if (auto* m = StickerManager::instance) m->remove(index());
}

}  // namespace sticker::EditText
