// On-screen labels in the user's language, and the launch scene's progress label. A label holds
// its thirteen strings; the language switch sets every registered label to the string of the
// chosen language.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

// One string per language, in this order.
struct Language {
  std::string English, Vietnamese, Spanish, Portuguese, Korean, France, German, Hindi, Chinese,
      Gujarati, Marathi, Punjabi, Arabic;
  // The string for an exact language name ("France" for French); null for any other name.
  const std::string* forName(const std::string& name) const;
  static void reflect(engine::TypeBuilder<Language>& t);
};

class LanguageInput;

class SetLanguage : public engine::Component {
 public:
  static SetLanguage* instance;
  std::vector<engine::Ref<LanguageInput>> _InputList;

  void awake() override { instance = this; }
  void onDestroy() override;
  void ChangeLanguage(std::string name);
  static void reflect(engine::TypeBuilder<SetLanguage>& t);
};

class LanguageInput : public engine::Component {
 public:
  engine::Ref<engine::Component> _Text;  // the text it controls
  bool _SetAtRunTime = false;
  Language _LanguageInput;

  void onEnable() override;
  static void reflect(engine::TypeBuilder<LanguageInput>& t);

 private:
  bool registered_ = false;
};

// The progress label: shows a percentage the host sends, up to 100.
class Loading_Txt_Controller : public engine::Component {
 public:
  engine::Ref<engine::Component> label;  // null: the text on this object
  std::string value;                     // the last value received

  void UpdateProgressVal(std::string v);
  static void reflect(engine::TypeBuilder<Loading_Txt_Controller>& t);
};

}  // namespace orvel
