/*
 * Takes a text record from the host and writes its strings into the overlay selected in
 * TextControll. The message is kept and parsed first, then the overlay is found through LoadText's
 * list, and its texts are set group by group before the button is resized.
 */
#include "orvel/editor/EditStickerTextData.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/TextControll.h"
#include "orvel/export/EditTextData.h"

namespace sticker::EditText {

EditStickerTextData* EditStickerTextData::instance = nullptr;

void EditStickerTextData::reflect(engine::TypeBuilder<EditStickerTextData>& t) {
  t.method("EditStickerText", &EditStickerTextData::EditStickerText);
}

void EditStickerTextData::awake() { instance = this; }

void EditStickerTextData::onDestroy() {
  if (instance == this) instance = nullptr;
}

void EditStickerTextData::EditStickerText(std::string json) {
  // Stored before parsing, so a message that is then rejected has still replaced the last one here
  // and in ShowToast.
  _JsonNameString = json;
  if (auto* state = orvel::ShowToast::instance) state->textJsonString = json;
  std::string error;
  std::optional<orvel::TextData> record = orvel::parseTextData(json, &error);
  if (!record)
    throw std::invalid_argument(engine::cat("EditStickerText: not a text record (", error, ")"));
  LoadText* load = LoadText::instance;
  TextControll* control = TextControll::instance;
  // Without the editor's two components the record is dropped silently; a bad record has already
  // thrown by this point.
  if (!load || !control) return;
  load->_NewTextData = *record;
  // A negative index counts as 0, which also keeps the conversion to an unsigned type from giving
  // a huge number.
  const auto at = static_cast<std::size_t>(std::max(control->_CurrentTextIndex, 0));
  engine::Object* textObject =
      at < load->_EditTextList.size() ? load->_EditTextList[at].get() : nullptr;
  auto* edit = textObject ? textObject->getComponent<orvel::EditTextData>() : nullptr;
  if (!edit)
    throw std::out_of_range(engine::cat("EditStickerText: there is no text overlay ", at, " (",
                                        load->count(), " overlays)"));
  // With 3 groups and 2 strings the third group keeps its text; surplus strings are ignored.
  for (std::size_t i = 0; i < edit->_Text.size() && i < record->data.size(); ++i) {
    for (auto& t : edit->_Text[i]._Text) orvel::setText(t.get(), record->data[i]);
    for (auto& t : edit->_Text[i]._Lettrix) orvel::setText(t.get(), record->data[i]);
  }
  if (!record->data.empty() && at < load->_TextString.size())
    load->_TextString[at] = record->data[0];
  // Comes last, once the new texts are in place.
  load->refreshButtonSize();
}

}  // namespace sticker::EditText
