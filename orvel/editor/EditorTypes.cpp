/*
 * Gives the engine a name for each component class of the editors, in one function that has to run
 * before anything asks for these types by name. Each name is a separate string equal to the class
 * name, so renaming a class in C++ does not change the registered name.
 */
#include "orvel/editor/EditorTypes.h"

#include "engine/core/Log.h"
#include "engine/scene/Register.h"
#include "orvel/editor/EditStickerTextData.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/EditTextStyleButton.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/SelectText.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/editor/TextControll.h"
#include "orvel/editor/VideoTouchControl.h"

namespace orvel {

void registerEditorTypes() {
  using namespace sticker::EditText;
  engine::registerComponent<LoadText>("LoadText");
  engine::registerComponent<TextControll>("TextControll");
  engine::registerComponent<EditTextButtonClick>("EditTextButtonClick");
  engine::registerComponent<EditStickerTextData>("EditStickerTextData");
  engine::registerComponent<EditTextStyleButton>("EditTextStyleButton");
  engine::registerComponent<StickerManager>("StickerManager");
  // StickerButtonClick and StickerData have no include of their own here; their declarations come
  // in through one of the headers above.
  engine::registerComponent<StickerButtonClick>("StickerButtonClick");
  engine::registerComponent<StickerData>("StickerData");
  engine::registerComponent<MovementManager>("MovementManager");
  engine::registerComponent<VideoTouchControl>("VideoTouchControl");
  engine::registerComponent<SelectText>("SelectText");
}

}  // namespace orvel
