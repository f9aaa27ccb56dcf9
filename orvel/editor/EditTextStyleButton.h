// A style button of the core's edit panel. Tapped, it gives the text being typed (or, with the
// panel closed, the current overlay) either a text object of the scene as its style template
// (`style`: LoadText::EditTextStyleSet) or the look of the ready-styled text it shows
// (`layout`: LoadText::ChangeTextLayout); the scene binds the tap to the method of that name.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Object;
class TemplateObject;
class UiTextMesh;
}  // namespace engine

namespace sticker::EditText {

class EditTextStyleButton : public engine::Component {
 public:
  engine::Ref<engine::Object> style;       // a text object of the scene (kept inactive)
  engine::Ref<engine::UiTextMesh> layout;  // a ready-styled text-mesh text

  void EditTextStyleSet();
  void ChangeTextLayout();

  static void reflect(engine::TypeBuilder<EditTextStyleButton>& t);

 private:
  // One template per button: every overlay made with it names the same one for the export.
  std::shared_ptr<engine::TemplateObject> template_;
};

}  // namespace sticker::EditText
