// Texts of the current overlay sent by the host (a text record, one string per text group).
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace sticker::EditText {

class EditStickerTextData : public engine::Component {
 public:
  static EditStickerTextData* instance;
  std::string _JsonNameString;

  void awake() override;
  void onDestroy() override;
  // Host message: a text record; group i of the current overlay shows data[i].
  void EditStickerText(std::string json);

  static void reflect(engine::TypeBuilder<EditStickerTextData>& t);
};

}  // namespace sticker::EditText
