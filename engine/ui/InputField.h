// A single- or multi-line text input. A press on it selects it (the keyboard focus); typing from
// the window then edits its text at the caret, each change running onValueChanged. Losing the
// focus (a press elsewhere, Enter on a single line, Escape) runs onEndEdit; Escape first puts
// back the text it had when it took the focus. The text is shown through a text component's
// "setText" method or "text" field, and the placeholder object is active while it is empty.
#pragma once

#include <string>

#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class InputContentType { Standard, IntegerNumber, DecimalNumber };
enum class InputLineType { SingleLine, MultiLine };

template <>
struct EnumNames<InputContentType> {
  static constexpr std::pair<InputContentType, std::string_view> values[] = {
      {InputContentType::Standard, "Standard"},
      {InputContentType::IntegerNumber, "IntegerNumber"},
      {InputContentType::DecimalNumber, "DecimalNumber"}};
};
template <>
struct EnumNames<InputLineType> {
  static constexpr std::pair<InputLineType, std::string_view> values[] = {
      {InputLineType::SingleLine, "SingleLine"}, {InputLineType::MultiLine, "MultiLine"}};
};

class InputField : public Selectable, public SelectHandler, public TextInputHandler {
 public:
  std::string text;
  // Characters (code points); 0: only the engine's text bound (limits::kTextMaxCodepoints).
  int characterLimit = 0;
  InputContentType contentType = InputContentType::Standard;
  InputLineType lineType = InputLineType::SingleLine;
  Ref<Component> textComponent;
  Ref<Object> placeholder;
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;

  // Filtered as typing is (limit, content type, no control characters); runs onValueChanged when
  // the text changes. The caret moves to the end.
  void setText(std::string value);
  void setTextWithoutNotify(std::string value);
  bool isFocused() const { return focused_; }
  // Characters before the caret.
  std::size_t caretPosition() const { return caret_; }
  // Takes or gives up the focus through the event system (directly when there is none).
  void activate();
  void deactivate();

  void awake() override;
  void onDisable() override;
  void onSelect() override;
  void onDeselect() override;
  void onTextInput(const std::string& typed) override;
  void onKey(TextKey key) override;

  static void reflect(TypeBuilder<InputField>& b);

 private:
  // Inserts what the field accepts of `typed` at the caret; true when the text changed.
  bool insert(std::string_view typed);
  void changed(bool notify);
  void show();
  std::size_t limit() const;
  bool focused_ = false;
  std::size_t caret_ = 0;
  std::string original_;  // the text when the focus was taken, for Escape
};

}  // namespace engine
