/*
 * Passes a tap on a style button on to the one LoadText, handing over either a template cloned
 * from `style` or the text-mesh text in `layout`. Both methods throw std::runtime_error when no
 * LoadText is alive.
 */
#include "orvel/editor/EditTextStyleButton.h"

#include <stdexcept>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/textrender/UiTextMesh.h"
#include "orvel/editor/LoadText.h"

namespace sticker::EditText {

void EditTextStyleButton::reflect(engine::TypeBuilder<EditTextStyleButton>& t) {
  t.field("style", &EditTextStyleButton::style).field("layout", &EditTextStyleButton::layout);
  t.method("EditTextStyleSet", &EditTextStyleButton::EditTextStyleSet)
      .method("ChangeTextLayout", &EditTextStyleButton::ChangeTextLayout);
}

void EditTextStyleButton::EditTextStyleSet() {
  LoadText* load = LoadText::instance;
  engine::Object* source = style.get();
  if (!load || !source) throw std::runtime_error("EditTextStyleSet: no style for this button");
  // The clone is made at the first tap and then reused, so a later change to the source object
  // does not reach template_.
  if (!template_)
    template_ = std::make_shared<engine::TemplateObject>(engine::World::cloneTree(*source));
  load->EditTextStyleSet(template_);
}

void EditTextStyleButton::ChangeTextLayout() {
  LoadText* load = LoadText::instance;
  if (!load) throw std::runtime_error("ChangeTextLayout: no text editor");
  load->ChangeTextLayout(layout.get());
}

}  // namespace sticker::EditText
