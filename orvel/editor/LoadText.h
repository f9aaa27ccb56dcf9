// The text editor: the user's text overlays over the preview, index-aligned in the lists below
// (entry i of every list is overlay i), the core's own edit panel that types a new or existing
// overlay, and the styling requests of the host, which always change the current overlay
// (TextControll::_CurrentTextIndex) and never a material other overlays share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class FontAsset;
class InputField;
class Object;
class TemplateObject;
class TextMaterial;
class UiTextMesh;
}  // namespace engine

namespace sticker::EditText {

// The text-mesh text that styling changes for one overlay: its object's first text-mesh text.
struct TextList {
  engine::Ref<engine::UiTextMesh> _TextMeshText;
  static void reflect(engine::TypeBuilder<TextList>& t);
};

class LoadText : public engine::Component {
 public:
  static LoadText* instance;

  std::vector<engine::Ref<engine::Object>> _EditTextList;             // text objects
  std::vector<engine::Ref<engine::Object>> _EditTextChildParentList;  // holders
  std::vector<std::shared_ptr<engine::TemplateObject>> _TextAssetList;
  std::vector<std::string> _TextString;
  std::vector<engine::Ref<engine::Object>> _EditTextOutline;  // the overlays' buttons
  std::vector<engine::Vec2> btnSize;
  std::vector<TextList> _EditableText;
  orvel::TextData _NewTextData;
  engine::Ref<engine::Object> _CurrentTextObject;
  engine::Ref<engine::Object> _DefaultText;  // a text object of the scene, copied for the panel
  std::shared_ptr<engine::TemplateObject> BundleText;  // the style last loaded
  engine::Ref<engine::Object> EditTextpanal, EditableTextPerent;
  engine::Ref<engine::InputField> TempStringInput;
  bool isEditText = false;
  std::string HintText = "Enter Text";
  engine::Ref<engine::Object> VideoTouchView;
  // Scene set-up: the holders' parent and template, the buttons' template and parent.
  engine::Ref<engine::Object> _EditTextParent, _EditTextChildParent;
  engine::Ref<engine::Object> _MoveButtonPrefabe, _MoveButtonParant;
  int _TempEditTextIndex = 0;
  std::shared_ptr<engine::TextMaterial> _OldMaterial;
  std::shared_ptr<engine::FontAsset> _Font;

  void awake() override;
  void onDestroy() override;

  // ---- Styling host messages (the current overlay) ----
  void OnTextColorChange(std::string colorCode);
  void TextTransparency(std::string alpha);
  void LetterSpace(std::string value);
  void TextAlignment(std::string alignment);
  void TextBIU(std::string alignment);
  void Shadowoffset(std::string value);
  void ShadowSoftness(std::string value);
  void ShadowColor(std::string value);
  void TextPatten(std::string path);
  void ChangeTTF(std::string fontPath);
  void Zoom(std::string value);
  void Rotate(std::string value);
  void XPosition(std::string value);
  void YPosition(std::string value);
  // A style button of the panel: the look of a ready-styled text on the current overlay.
  void ChangeTextLayout(engine::UiTextMesh* layout);
  void UpdateTextMaterial();

  // ---- Creation and editing ----
  void LoadDefaultText(std::string ignored);
  void Text_Edit(std::string json);
  // The panel's text object from a style template (the panel is open).
  void EditTextSet(const std::shared_ptr<engine::TemplateObject>& tmpl);
  void OnTextValueChange(std::string value);  // the input field's change event
  void NEXT_EditText();
  void EditTextStyleSet(const std::shared_ptr<engine::TemplateObject>& tmpl);
  // The panel types into an overlay's text object again (Edit): moved under the panel's parent,
  // its text in the input field; Next puts it back.
  void typeInPanel(engine::Object* textObject);
  void DeleteTextEdit();    // cancels the panel
  void RemoveAllSticker();  // drops every overlay
  // The button size of the current overlay from its text's preferred size and holder scale.
  void refreshButtonSize();
  // Shows the panel for the style template just loaded (BundleText) and pauses the preview.
  void openPanel();
  std::size_t count() const { return _EditTextChildParentList.size(); }
  // A style is being read for the panel: a Next pressed meanwhile takes effect once it is in.
  void styleLoading(bool on);

  static void reflect(engine::TypeBuilder<LoadText>& t);

 private:
  orvel::ResetStep reset_;  // a new composition starts without them
  // The styled text of the current overlay; throws std::out_of_range (naming the request) when
  // there is none.
  engine::UiTextMesh& current(const char* request);
  engine::UiTextMesh* currentOrNull();
  engine::Object& currentHolder(const char* request);
  // Gives the current overlay a changed copy of its material.
  template <typename F>
  void changeMaterial(engine::UiTextMesh& text, F&& change);
  engine::Object* instantiateUnder(const engine::TemplateObject& tmpl, engine::Object* parent);
  engine::Ref<engine::Object> g_;  // the text object the panel types into
  bool styleLoading_ = false, nextPending_ = false;
};

// The first text-mesh text of a text object's first group (or any under it), or null.
engine::UiTextMesh* styleTextOf(engine::Object* textObject);

}  // namespace sticker::EditText
