// The export assembler's overlays: the user's texts and stickers where the user left them, and the
// video where the user moved it.
#include "orvel/export/ApplyExportSetting.h"
#include "orvel/export/detail/AssemblerParts.h"

#include <stdexcept>
#include "engine/doc/DocumentLoader.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/export/EditTextData.h"

namespace Lumo {

using orvel::ExportController;
using orvel::ShowToast;

// ---- Texts, stickers, video placement ----

void ApplyExportSetting::ApplayText() {
  ShowToast* state = ShowToast::instance;
  if (auto* parent = textParent.get()) parent->transform().setLocalScale(engine::Vec3::one());
  if (state) {
    for (const orvel::TextExportData& record : state->textData) {
      engine::Object* holder = makeHolder(textParent.get());
      holder->transform().setLocalPosition({record.textPosition.x, record.textPosition.y, 0});
      holder->transform().setRotation(record.Rotation);
      holder->transform().setLocalScale(record.localScale);
      holder->transform().setRectSize(record.textSize);
      engine::Object* copy = placeInHolder(record.textObject, *holder);
      if (auto* edit = copy->getComponent<orvel::EditTextData>(); edit && !edit->_Text.empty()) {
        engine::Object* style = edit->_TextStyleGameObject.get();
        const float size = static_cast<float>(record._TextSize);
        if (edit->_Text[0]._Text.empty()) {
          // The text-mesh text of the style object: any text component that is not plain UI text.
          for (std::size_t i = 0; style && i < style->componentCount(); ++i)
            if (!dynamic_cast<engine::UiText*>(style->component(i)) &&
                orvel::setFloatField(style->component(i), "fontSize", size))
              break;
        } else if (auto* plain = style ? style->getComponent<engine::UiText>() : nullptr) {
          plain->fontSize = size;
        }
      }
      _NewTextData = orvel::TextData{};
      _NewTextData.data = {record._TextString};
      SetText(_NewTextData, copy);
    }
  }
  applySticker();
}

engine::Object* ApplyExportSetting::makeHolder(engine::Object* parent) {
  engine::Object* tmpl = textSizeObject.get();
  if (!tmpl) throw std::runtime_error("no holder template (textSizeObject) in the scene");
  if (!parent) throw std::runtime_error("no parent for the holder");
  engine::Object* holder = world()->instantiate(*tmpl, parent, false);
  if (!holder) throw std::runtime_error("the holder template gave no object");
  holder->setActive(true);
  return holder;
}

engine::Object* ApplyExportSetting::placeInHolder(
    const std::shared_ptr<engine::TemplateObject>& tmpl, engine::Object& holder) {
  const engine::Object* root = rootOf(tmpl);
  if (!root) throw std::runtime_error("an exported text or sticker has no template");
  // Under the holder with the template's own local placement: the holder carries where the user
  // left it, so the copy sits exactly there (a copy made at the holder's world position and
  // then given the holder keeping that position as its local one would be off by it).
  engine::Object* copy = world()->instantiate(*root, &holder, false);
  if (!copy) throw std::runtime_error("a text or sticker template gave no object");
  copy->setActive(true);
  return copy;
}

void ApplyExportSetting::SetText(const orvel::TextData& _myTextList, engine::Object* textobject) {
  auto* edit = textobject ? textobject->getComponent<orvel::EditTextData>() : nullptr;
  if (!edit) return;
  for (std::size_t i = 0; i < edit->_Text.size() && i < _myTextList.data.size(); ++i) {
    for (auto& t : edit->_Text[i]._Text) orvel::setText(t.get(), _myTextList.data[i]);
    for (auto& t : edit->_Text[i]._Lettrix) orvel::setText(t.get(), _myTextList.data[i]);
  }
}

void ApplyExportSetting::applySticker() {
  ShowToast* state = ShowToast::instance;
  if (auto* parent = StickerParent.get()) parent->transform().setLocalScale(engine::Vec3::one());
  if (state) {
    for (const orvel::StickerExportData& record : state->StickerData) {
      engine::Object* holder = makeHolder(StickerParent.get());
      holder->transform().setLocalPosition(
          {record.Sticker_Position.x, record.Sticker_Position.y, 0});
      holder->transform().setRotation(record.Sticker_Rotation);
      holder->transform().setLocalScale(record.Sticker_localScale);
      placeInHolder(record.StickerObject, *holder);
    }
  }
  applyVideoPosition();
}

void ApplyExportSetting::applyVideoPosition() {
  ExportController* ec = ExportController::instance;
  engine::UiRawImage* original = _SetOriginal.get();
  if (!ec || !original) return;
  auto& t = original->transform();
  t.setLocalPosition({ec->Video_Position.x, ec->Video_Position.y, 0});
  t.setRotation(
      {ec->Video_Rotation.x, ec->Video_Rotation.y, ec->Video_Rotation.z, ec->Video_Rotation.w});
  t.setLocalScale(ec->Video_localScale);
}

}  // namespace Lumo
