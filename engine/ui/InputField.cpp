/*
 * Edits UTF-8 text with a caret counted in code points. Typed text, Enter on a multi-line field
 * and setText all pass through insert, which filters what the field accepts; show then updates the
 * text component and placeholder before onValueChanged runs. onSelect and onDeselect open and
 * close an edit, and typing and keys do nothing outside one. activate and deactivate go through
 * the event system's selection where they can, and otherwise call those two directly.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "Utf8.h"
#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/EventSystem.h"

namespace engine {

void InputField::reflect(TypeBuilder<InputField>& b) {
  b.field("text", &InputField::text)
      .field("characterLimit", &InputField::characterLimit)
      .field("contentType", &InputField::contentType)
      .field("lineType", &InputField::lineType)
      .field("textComponent", &InputField::textComponent)
      .field("placeholder", &InputField::placeholder)
      .field("onValueChanged", &InputField::onValueChanged)
      .field("onEndEdit", &InputField::onEndEdit)
      .method("setText", &InputField::setText)
      .method("setTextWithoutNotify", &InputField::setTextWithoutNotify)
      .method("activate", &InputField::activate)
      .method("deactivate", &InputField::deactivate);
}

std::size_t InputField::limit() const {
  // A zero or negative characterLimit means the engine's bound, and a larger one is cut down to
  // it.
  std::size_t bound = limits::kTextMaxCodepoints;
  return characterLimit > 0 ? std::min(bound, static_cast<std::size_t>(characterLimit)) : bound;
}

bool InputField::insert(std::string_view typed) {
  // The text is split at the caret and accepted characters go onto the head. In an IntegerNumber
  // field holding "12" with the caret at 1, typing "a3" drops the a, makes the head "13" and gives
  // "132" with the caret at 2.
  std::string head = text.substr(0, utf8::offsetOf(text, caret_));
  std::string tail = text.substr(head.size());
  std::size_t n = utf8::count(text);
  const std::size_t max = limit();
  bool any = false;
  for (auto cp : utf8::split(typed)) {
    if (n >= max) break;
    char32_t c = cp.value;
    bool ok = true;
    // Newline is tested first because it is also below 0x20; a multi-line field takes it whatever
    // the content type.
    if (c == '\n') {
      ok = lineType == InputLineType::MultiLine;
    } else if (c < 0x20 || c == 0x7F) {
      ok = false;
    } else if (contentType != InputContentType::Standard) {
      std::string all = head + tail;
      bool atStart = head.empty() && (tail.empty() || tail[0] != '-');
      ok = (c >= '0' && c <= '9') || (c == '-' && atStart) ||
           (c == '.' && contentType == InputContentType::DecimalNumber &&
            all.find('.') == std::string::npos);
    }
    if (!ok) continue;
    head += cp.bytes;
    ++caret_;
    ++n;
    any = true;
  }
  if (any) text = head + tail;
  return any;
}

void InputField::setText(std::string value) {
  std::string before = text;
  setTextWithoutNotify(std::move(value));
  // The comparison uses the filtered text: with a limit of 3 and "abc" held, setText("abcd") gives
  // "abc" again and no event.
  if (text != before) onValueChanged.invoke(text);
}

void InputField::setTextWithoutNotify(std::string value) {
  text.clear();
  caret_ = 0;
  insert(value);
  show();
}

void InputField::changed(bool notify) {
  show();
  if (notify) onValueChanged.invoke(text);
}

void InputField::awake() {
  // A document's text obeys the same rules as typed text.
  setTextWithoutNotify(text);
}

void InputField::onDisable() {
  Selectable::onDisable();
  if (focused_) deactivate();
}

void InputField::activate() {
  if (!isInteractable()) return;
  if (EventSystem* es = EventSystem::current())
    es->setSelected(&object());
  else
    onSelect();
}

void InputField::deactivate() {
  EventSystem* es = EventSystem::current();
  if (es && es->selected() == &object())
    es->setSelected(nullptr);
  else
    onDeselect();
}

void InputField::onSelect() {
  if (!isInteractable() || focused_) return;
  focused_ = true;
  original_ = text;
  caret_ = utf8::count(text);
}

void InputField::onDeselect() {
  if (!focused_) return;
  // Cleared before the event, so a handler that calls deactivate does not end the edit twice.
  focused_ = false;
  onEndEdit.invoke(text);
}

void InputField::onTextInput(const std::string& typed) {
  if (!focused_ || !isInteractable()) return;
  if (insert(typed)) changed(true);
}

void InputField::onKey(TextKey key) {
  if (!focused_ || !isInteractable()) return;
  const std::size_t n = utf8::count(text);
  // `text` is public and may have been shortened since the caret was set.
  caret_ = std::min(caret_, n);
  switch (key) {
    case TextKey::Backspace:
    case TextKey::Delete: {
      // `at` counts the character to remove from 1: in "abc" with the caret at 1, Backspace takes
      // a (1) and Delete takes b (2). Backspace at the start gives 0 and Delete at the end gives n
      // + 1, and neither changes anything.
      std::size_t at = key == TextKey::Backspace ? caret_ : caret_ + 1;
      if (at == 0 || at > n) return;
      std::size_t from = utf8::offsetOf(text, at - 1), to = utf8::offsetOf(text, at);
      text.erase(from, to - from);
      caret_ = at - 1;
      changed(true);
      return;
    }
    case TextKey::Left:
      caret_ = caret_ > 0 ? caret_ - 1 : 0;
      return;
    case TextKey::Right:
      caret_ = std::min(caret_ + 1, n);
      return;
    case TextKey::Home:
      caret_ = 0;
      return;
    case TextKey::End:
      caret_ = n;
      return;
    case TextKey::Enter:
      if (lineType == InputLineType::MultiLine) {
        if (insert("\n")) changed(true);
      } else {
        deactivate();
      }
      return;
    case TextKey::Escape:
      if (text != original_) {
        text = original_;
        caret_ = utf8::count(text);
        // Runs before deactivate, so onValueChanged hears the restored text before onEndEdit does.
        changed(true);
      }
      deactivate();
      return;
  }
}

void InputField::show() {
  if (Object* p = placeholder.get()) p->setActive(text.empty());
  Component* c = textComponent.get();
  if (!c || !c->typeInfo()) return;
  const TypeInfo& t = *c->typeInfo();
  guarded("Input field text display failed: ", [&] {
    // A setText that does not take a string is passed over in favour of the text field.
    if (const MethodInfo* m = t.findMethod("setText"); m && m->arg == ArgKind::String) {
      m->invoke(c, text);
    } else {
      t.set(c, "text", Value(text));  // a component without a text field shows nothing
    }
  });
}

}  // namespace engine
