/*
 * Keeps label texts in step with the chosen language and shows loading progress. A LanguageInput
 * adds itself to the current SetLanguage's list when enabled, and ChangeLanguage walks that list,
 * writing the matching string into each label's text. Registering writes no text, so a label
 * changes only at the next ChangeLanguage.
 */
#include "orvel/app/Languages.h"

#include "engine/core/Text.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/TextAccess.h"

namespace orvel {

SetLanguage* SetLanguage::instance = nullptr;

const std::string* Language::forName(const std::string& n) const {
  const std::pair<const char*, const std::string*> table[] = {
      {"English", &English},       {"Vietnamese", &Vietnamese}, {"Spanish", &Spanish},
      {"Portuguese", &Portuguese}, {"Korean", &Korean},         {"France", &France},
      {"German", &German},         {"Hindi", &Hindi},           {"Chinese", &Chinese},
      {"Gujarati", &Gujarati},     {"Marathi", &Marathi},       {"Punjabi", &Punjabi},
      {"Arabic", &Arabic}};
  for (auto& [name, value] : table)
    if (n == name) return value;
  return nullptr;
}

void Language::reflect(engine::TypeBuilder<Language>& t) {
  t.field("English", &Language::English)
      .field("Vietnamese", &Language::Vietnamese)
      .field("Spanish", &Language::Spanish)
      .field("Portuguese", &Language::Portuguese)
      .field("Korean", &Language::Korean)
      .field("France", &Language::France)
      .field("German", &Language::German)
      .field("Hindi", &Language::Hindi)
      .field("Chinese", &Language::Chinese)
      .field("Gujarati", &Language::Gujarati)
      .field("Marathi", &Language::Marathi)
      .field("Punjabi", &Language::Punjabi)
      .field("Arabic", &Language::Arabic);
}

void SetLanguage::reflect(engine::TypeBuilder<SetLanguage>& t) {
  t.field("_InputList", &SetLanguage::_InputList);
  t.method("ChangeLanguage", &SetLanguage::ChangeLanguage);
}

void SetLanguage::onDestroy() {
  // If another SetLanguage has awoken since, the pointer is already its own and must stay.
  if (instance == this) instance = nullptr;
}

// The name is stored in ExportController even when forName doesn't know it; the labels then keep
// their text. List entries whose reference gives null are skipped.
void SetLanguage::ChangeLanguage(std::string name) {
  if (auto* ec = ExportController::instance) ec->Userlanguage = name;
  for (auto& ref : _InputList)
    if (LanguageInput* label = ref.get())
      if (const std::string* text = label->_LanguageInput.forName(name))
        setText(label->_Text.get(), *text);
}

void LanguageInput::reflect(engine::TypeBuilder<LanguageInput>& t) {
  t.field("_Text", &LanguageInput::_Text)
      .field("_SetAtRunTime", &LanguageInput::_SetAtRunTime)
      .field("_LanguageInput", &LanguageInput::_LanguageInput);
}

void LanguageInput::onEnable() {
  // registered_ is never cleared, so enabling again adds no second entry. Without a SetLanguage
  // instance it stays false, and a later enable tries again.
  if (registered_ || !_SetAtRunTime || !SetLanguage::instance) return;
  registered_ = true;
  SetLanguage::instance->_InputList.emplace_back(this);
}

void Loading_Txt_Controller::reflect(engine::TypeBuilder<Loading_Txt_Controller>& t) {
  t.field("label", &Loading_Txt_Controller::label);
  t.method("UpdateProgressVal", &Loading_Txt_Controller::UpdateProgressVal);
}

void Loading_Txt_Controller::UpdateProgressVal(std::string v) {
  value = v;
  auto n = engine::parseInt(v);
  // "100" is shown as "100 %"; "101" or "abc" leaves the label alone, though value already holds
  // it.
  if (!n || *n < 0 || *n > 100) return;
  engine::Component* target = label.get();
  // Without a set label, writes each other component's own text back to it; the first one where
  // setText succeeds becomes the target.
  if (!target)
    for (std::size_t i = 0; i < object().componentCount() && !target; ++i)
      if (object().component(i) != this &&
          setText(object().component(i), getText(object().component(i))))
        target = object().component(i);
  setText(target, v + " %");
}

}  // namespace orvel
