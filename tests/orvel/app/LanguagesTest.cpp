/*
 * Builds a four-object scene from a JSON string and drives two text features through it: switching
 * a registered title between languages, and writing a percentage into a progress label. SetUp
 * registers the component types and switches a fresh world to the scene; the tests then call the
 * components directly and read the labels back. No frame is stepped, so the singletons must be
 * usable as soon as the scene is current.
 */
#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"
#include "orvel/app/AppTypes.h"
#include "orvel/app/Languages.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/core/ExportController.h"

using namespace orvel;

namespace {

// Any component with a reflected "text" string is a label to the product.
class Label : public engine::Component {
 public:
  std::string text;
  static void reflect(engine::TypeBuilder<Label>& t) { t.field("text", &Label::text); }
};

const char* kScene = R"({"objects": [
  {"name": "ExportController", "components": [{"type": "ExportController"}]},
  {"name": "SetLanguage", "components": [{"type": "SetLanguage"}]},
  {"name": "Title", "components": [{"id": "t", "type": "TestLabel", "fields": {"text": "Preview"}},
     {"type": "LanguageInput", "fields": {"_Text": {"ref": "t"}, "_SetAtRunTime": true,
       "_LanguageInput": {"English": "Preview", "Hindi": "पूर्वावलोकन", "France": "Aperçu"}}}]},
  {"name": "Progress", "components": [{"type": "TestLabel", "fields": {"text": ""}},
     {"type": "Loading_Txt_Controller"}]}]})";

struct LanguagesTest : ::testing::Test {
  engine::World world;
  void SetUp() override {
    registerCoreTypes();
    registerAppTypes();
    engine::registerComponent<Label>("TestLabel");
    // The document names its components by type, so the types it uses, TestLabel included, have to
    // be registered before the text is built.
    world.switchScene("s", engine::DocumentLoader::buildFromText(kScene, "languages", nullptr));
  }
  std::string text(const char* object) { return world.find(object)->getComponent<Label>()->text; }
};

TEST_F(LanguagesTest, ChangeLanguageSwitchesRegisteredLabelsByExactName) {
  SetLanguage::instance->ChangeLanguage("Hindi");
  EXPECT_EQ(text("Title"), "पूर्वावलोकन");
  EXPECT_EQ(ExportController::instance->Userlanguage, "Hindi");
  SetLanguage::instance->ChangeLanguage("French");  // not one of the thirteen names
  EXPECT_EQ(text("Title"), "पूर्वावलोकन");
  SetLanguage::instance->ChangeLanguage("France");
  EXPECT_EQ(text("Title"), "Aperçu");
}

TEST_F(LanguagesTest, TheProgressLabelShowsPercentagesUpTo100) {
  auto* progress = world.find("Progress")->getComponent<Loading_Txt_Controller>();
  progress->UpdateProgressVal("42");
  EXPECT_EQ(text("Progress"), "42 %");
  // Above 100 the label keeps its last text, yet value still takes the raw string: the label stays
  // at 42 % while value becomes "101".
  progress->UpdateProgressVal("101");
  EXPECT_EQ(text("Progress"), "42 %");
  EXPECT_EQ(progress->value, "101");
  progress->UpdateProgressVal("abc");
  EXPECT_EQ(text("Progress"), "42 %");
}

}  // namespace
