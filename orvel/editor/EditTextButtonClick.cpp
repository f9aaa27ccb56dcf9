/*
 * Handles selecting, moving, editing and deleting one text overlay from its button. A press finds
 * the button's index, makes that overlay current in TextControll and LoadText, and gives its
 * holder to MovementManager; while the holder is being moved, lateUpdate keeps the button on it,
 * and the release lets it go. The overlay's parts lie in parallel lists in LoadText that share one
 * index, so that index is looked up afresh for each action, and a deletion must remove the same
 * entry from each list. The host is told of selection, closing and deletion by hostCall.
 */
#include "orvel/editor/EditTextButtonClick.h"

#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ShowToast.h"
#include "orvel/editor/EditorLists.h"
#include "orvel/editor/EditorPlayback.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/editor/TextControll.h"

namespace sticker::EditText {

EditTextButtonClick* EditTextButtonClick::instance = nullptr;

// Touches that ended or were cancelled this frame are still in the list and are left out: three
// touches with one ended count as 2. Without touch input the result is 0.
int fingersDown() {
  engine::TouchInput* input = engine::TouchInput::current();
  int n = 0;
  if (input)
    for (const engine::Touch& t : input->touches())
      n += t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled;
  return n;
}

void EditTextButtonClick::reflect(engine::TypeBuilder<EditTextButtonClick>& t) {
  t.field("rotateObject", &EditTextButtonClick::rotateObject)
      .field("tempWidth", &EditTextButtonClick::tempWidth)
      .field("tempHeight", &EditTextButtonClick::tempHeight);
  t.method("EditTextMoveStart", &EditTextButtonClick::EditTextMoveStart)
      .method("EditTextMoveStop", &EditTextButtonClick::EditTextMoveStop)
      .method("EditTextdata", &EditTextButtonClick::EditTextdata)
      .method("DeleteSticker", &EditTextButtonClick::DeleteSticker)
      .method("CloseEditText", &EditTextButtonClick::CloseEditText)
      .method("RawImageClick", &EditTextButtonClick::RawImageClick);
}

void EditTextButtonClick::awake() { instance = this; }

// A newer button may have taken over instance, so only the button that still holds it clears it.
void EditTextButtonClick::onDestroy() {
  if (instance == this) instance = nullptr;
}

// Searches for this button's own object in the outline list. The answer is not stored, because
// deleting overlay 0 turns overlay 1 into overlay 0.
int EditTextButtonClick::index() const {
  LoadText* load = LoadText::instance;
  if (!load) return -1;
  for (std::size_t i = 0; i < load->_EditTextOutline.size(); ++i)
    if (load->_EditTextOutline[i].get() == &object()) return static_cast<int>(i);
  return -1;
}

void EditTextButtonClick::onPointerDown(engine::PointerEvent&) { EditTextMoveStart(); }
void EditTextButtonClick::onPointerUp(engine::PointerEvent&) { EditTextMoveStop(); }

void EditTextButtonClick::EditTextMoveStart() {
  LoadText* load = LoadText::instance;
  TextControll* control = TextControll::instance;
  const int i = index();
  if (!load || !control || i < 0) return;
  click = true;
  if (auto* stickers = StickerManager::instance) stickers->DeSelectedSticker();
  const auto at = static_cast<std::size_t>(i);
  // An index past the end of the holder list clears MovementOBJ, so a holder from an earlier press
  // is not moved by mistake.
  if (auto* m = MovementManager::instance)
    m->MovementOBJ = at < load->_EditTextChildParentList.size()
                         ? load->_EditTextChildParentList[at].get()
                         : nullptr;
  // Select the overlay.
  control->_CurrentTextIndex = i;
  // Hides the outline of each button in the list, this one included; it is shown again below, so
  // that one outline at most stays visible.
  for (auto& b : load->_EditTextOutline)
    if (auto* c = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
      if (auto* o = c->rotateObject.get()) o->setActive(false);
  load->refreshButtonSize();
  if (auto* o = rotateObject.get()) o->setActive(true);
  load->_CurrentTextObject =
      at < load->_EditTextList.size() ? load->_EditTextList[at].get() : nullptr;
  orvel::hostCall("openTextController", {std::to_string(i)});
  if (auto* state = orvel::ShowToast::instance) state->currentSelectedSticker = i;
  orvel::hostCall("getStickerIndex", {std::to_string(i)});
}

void EditTextButtonClick::EditTextMoveStop() {
  if (auto* m = MovementManager::instance) m->MovementOBJ = nullptr;
  click = false;
}

// Runs on each button, but only one whose outline is visible follows the moved holder; the others
// return early.
void EditTextButtonClick::lateUpdate() {
  MovementManager* m = MovementManager::instance;
  engine::Object* moved = m ? m->MovementOBJ.get() : nullptr;
  engine::Object* outline = rotateObject.get();
  LoadText* load = LoadText::instance;
  if (!moved || !outline || !outline->activeInHierarchy() || !load) return;
  followHolder(object(), *moved, tempWidth, tempHeight);
}

void EditTextButtonClick::EditTextdata() {
  LoadText* load = LoadText::instance;
  TextControll* control = TextControll::instance;
  const int i = index();
  if (!load || !control || i < 0) return;
  const auto at = static_cast<std::size_t>(i);
  control->_CurrentTextIndex = i;
  if (auto* panel = load->EditTextpanal.get()) panel->setActive(true);
  load->isEditText = true;
  pausePreviewForPanel();
  // The styled-text entry is made again when the panel's text is set (or the same text goes
  // back at Next).
  load->typeInPanel(load->_CurrentTextObject.get());
  if (at < load->_EditTextChildParentList.size())
    if (auto* holder = load->_EditTextChildParentList[at].get())
      holder->transform().setLocalPosition({0, 0, 0});
  object().transform().setLocalPosition({0, 0, 0});
  control->RawImageClick();
  orvel::hostCall("EditTextUIHide", {});
}

// The index must be taken before the erasing below, since index() finds the button through one of
// those lists. Works without a TextControll, but not without a LoadText.
void EditTextButtonClick::DeleteSticker() {
  LoadText* load = LoadText::instance;
  TextControll* control = TextControll::instance;
  const int i = index();
  if (!load || i < 0) return;
  const auto at = static_cast<std::size_t>(i);
  if (control) control->isTextadd = false;
  if (auto* m = MovementManager::instance) m->OnReleaseObject();
  // The objects are reached through the lists, so they are handed over for destruction before
  // their entries go.
  if (at < load->_EditTextChildParentList.size())
    destroyLater(load->_EditTextChildParentList[at].get());
  if (at < load->_EditTextList.size()) destroyLater(load->_EditTextList[at].get());
  // The same position leaves each of the seven lists; missing one would pair later overlays with
  // their neighbour's parts.
  eraseAt(load->_EditTextList, at);
  eraseAt(load->_EditTextChildParentList, at);
  eraseAt(load->btnSize, at);
  eraseAt(load->_EditTextOutline, at);
  eraseAt(load->_TextAssetList, at);
  eraseAt(load->_TextString, at);
  eraseAt(load->_EditableText, at);
  load->_CurrentTextObject = nullptr;
  // Keeps the index inside what is left: if 2 overlays remain, index 2 becomes 1, and with none
  // left the inner minimum is -1 and the result 0.
  if (control)
    control->_CurrentTextIndex =
        std::max(0, std::min(control->_CurrentTextIndex, static_cast<int>(load->count()) - 1));
  // The host hears the index it was last given as selected, which may differ from i; i serves only
  // when there is no ShowToast.
  const int told =
      orvel::ShowToast::instance ? orvel::ShowToast::instance->currentSelectedSticker : i;
  destroyLater(&object());
  orvel::hostCall("closeTextController", {std::to_string(told)});
}

void EditTextButtonClick::CloseEditText() {
  if (auto* control = TextControll::instance) control->isTextadd = false;
  if (auto* o = rotateObject.get()) o->setActive(false);
  orvel::hostCall("EditTextUIHide", {});
}

// With two or more fingers down the outline stays, so a gesture of two fingers does not drop it.
void EditTextButtonClick::RawImageClick() {
  if (fingersDown() >= 2) return;
  if (auto* o = rotateObject.get()) o->setActive(false);
}

}  // namespace sticker::EditText
