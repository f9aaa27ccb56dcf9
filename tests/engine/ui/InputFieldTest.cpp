// Editing rules of input fields: what typing accepts, editing at the caret by characters, and
// how the focus ends.
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/ui/InputField.h"

using namespace engine;

namespace {

// Sends typed text and keys straight to an InputField, with no window, and checks its text, caret
// and focus. The fixture's two listeners log what the field reports: changes collects each
// onValueChanged text and ends each onEndEdit text. An edit begins with activate() and ends
// through deactivate(), Escape or disabling the field, and the tests compare what each way leaves
// behind.
struct InputFieldTest : ::testing::Test {
  std::vector<std::string> changes, ends;  // outlive the world: its teardown ends the edit
  World world;
  InputField* field = nullptr;
  void SetUp() override {
    field = world.createObject("Field")->addComponent<InputField>();
    field->onValueChanged.addListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.addListener([this](const std::string& t) { ends.push_back(t); });
  }
};

TEST_F(InputFieldTest, TypingKeepsOnlyWhatTheFieldAccepts) {
  struct Case {
    InputContentType type;
    InputLineType lines;
    int limit;
    std::string typed, want;
  };
  // A limit of 0 means none, and limits count characters: with 4, "h\xc3\xa9ll" fits although it
  // has five bytes. The first literal is split because "\x01c" would read the c as another hex
  // digit.
  const Case cases[] = {
      {InputContentType::Standard, InputLineType::SingleLine, 0,
       "a\tb\x01"
       "c\x7f",
       "abc"},
      {InputContentType::Standard, InputLineType::SingleLine, 0, "a\nb", "ab"},
      {InputContentType::Standard, InputLineType::MultiLine, 0, "a\r\nb", "a\nb"},
      {InputContentType::Standard, InputLineType::SingleLine, 4, "h\xc3\xa9llo", "h\xc3\xa9ll"},
      // malformed: a stray continuation, a cut-off lead byte, an overlong '/', a surrogate
      {InputContentType::Standard, InputLineType::SingleLine, 0, "o\x80k\xc3(\xc0\xaf\xed\xa0\x80!",
       "ok(!"},
      {InputContentType::Standard, InputLineType::SingleLine, 0, "\xf0\x9f\x8e\xb5 ok",
       "\xf0\x9f\x8e\xb5 ok"},
      {InputContentType::IntegerNumber, InputLineType::SingleLine, 0, "-12a-3", "-123"},
      {InputContentType::DecimalNumber, InputLineType::SingleLine, 0, "3.1.4x", "3.14"},
  };
  for (const auto& k : cases) {
    field->contentType = k.type;
    field->lineType = k.lines;
    field->characterLimit = k.limit;
    field->setTextWithoutNotify("");
    field->activate();
    // The text arrives in one piece but is filtered by character: "-12a-3" loses the letter and
    // the later minus, and "3.1.4x" loses the second point and the x.
    field->onTextInput(k.typed);
    EXPECT_EQ(field->text, k.want) << k.typed;
    field->deactivate();
  }
  // Text set by code follows the same rules.
  field->contentType = InputContentType::IntegerNumber;
  field->characterLimit = 0;
  field->setText("12ab3");
  EXPECT_EQ(field->text, "123");
}

TEST_F(InputFieldTest, EditingWorksByCharactersAtTheCaret) {
  field->setTextWithoutNotify("h\xc3\xa9llo");
  field->activate();
  // Activating puts the caret at the end, counted in characters: the text has 6 bytes but 5
  // characters.
  EXPECT_EQ(field->caretPosition(), 5u);
  field->onKey(TextKey::Left);
  field->onKey(TextKey::Left);
  // The caret went from 5 to 3, so this removes the first l and leaves the caret at 2, where the X
  // goes in next.
  field->onKey(TextKey::Backspace);
  EXPECT_EQ(field->text, "h\xc3\xa9lo");
  field->onTextInput("X");
  field->onKey(TextKey::Home);
  field->onKey(TextKey::Delete);
  field->onKey(TextKey::Right);
  field->onKey(TextKey::Backspace);  // the é
  EXPECT_EQ(field->text, "Xlo");
  field->onKey(TextKey::Home);
  field->onKey(TextKey::Backspace);  // nothing before the caret
  field->onKey(TextKey::End);
  field->onKey(TextKey::Delete);  // nothing after it
  field->onTextInput("!");
  EXPECT_EQ(field->text, "Xlo!");
  // Two Backspaces, one Delete and two typed texts changed something. Caret moves,
  // setTextWithoutNotify() and the two keys with nothing to remove report nothing.
  EXPECT_EQ(changes.size(), 5u);
}

TEST_F(InputFieldTest, EscapePutsBackTheTextFromBeforeTheEdit) {
  field->setTextWithoutNotify("orig");
  field->activate();
  field->onTextInput("zz");
  field->onKey(TextKey::Escape);
  EXPECT_EQ(field->text, "orig");
  EXPECT_FALSE(field->isFocused());
  // Putting the text back counts as a change of its own, and the end of the edit reports the
  // restored text, once.
  EXPECT_EQ(changes, (std::vector<std::string>{"origzz", "orig"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"orig"}));
}

TEST_F(InputFieldTest, ANonInteractableFieldTakesNoFocusAndLosesItWhenDisabled) {
  field->interactable = false;
  field->activate();
  EXPECT_FALSE(field->isFocused());
  field->interactable = true;
  field->activate();
  field->onTextInput("a");
  field->setEnabled(false);
  EXPECT_FALSE(field->isFocused());
  // Disabling ends the edit but keeps what was typed, unlike Escape. The single entry also shows
  // that the refused activate() reported no end.
  EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
}

}  // namespace
