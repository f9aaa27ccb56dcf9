/*
 * Binds string names to the fields of a text object and its groups for reflection.
 */
#include "orvel/export/EditTextData.h"

#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace orvel {

void TextDetails::reflect(engine::TypeBuilder<TextDetails>& t) {
  t.field("PlaceHolder", &TextDetails::PlaceHolder)
      .field("_Text", &TextDetails::_Text)
      .field("_Lettrix", &TextDetails::_Lettrix)
      .field("TextAnim", &TextDetails::TextAnim);
}

// _Text here is the list of groups; inside each group the same name means its UI texts.
void EditTextData::reflect(engine::TypeBuilder<EditTextData>& t) {
  t.field("_TextStyleGameObject", &EditTextData::_TextStyleGameObject)
      .field("_Text", &EditTextData::_Text);
}

}  // namespace orvel
