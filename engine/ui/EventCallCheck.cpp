/*
 * Walks an object tree and collects a line of text for each event call that cannot be resolved or
 * given its argument. checkTree finds the widgets on an object, hands each call list to check with
 * the kind of value that event carries, then goes down to the children. check asks
 * EventCall::problem and puts the object's path in front, so a parent's lines come before its
 * children's.
 */
#include "engine/ui/EventCallCheck.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {

// Climbs to the topmost parent, so the path may start above the object given to problems.
std::string pathOf(const Object& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

void check(const Object& o, const char* widget, const char* event, ArgKind value,
           const std::vector<EventCall>& calls, std::vector<std::string>& out) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::string why = calls[i].problem(value);
    if (!why.empty()) out.push_back(cat(pathOf(o), ": ", widget, ".", event, "[", i, "]: ", why));
  }
}

void checkTree(const Object& o, std::vector<std::string>& out) {
  for (std::size_t i = 0; i < o.componentCount(); ++i) {
    Component* c = o.component(i);
    // Button passes None, so a call that forwards the event's value to a method with an argument
    // is reported.
    if (auto* b = dynamic_cast<Button*>(c))
      check(o, "Button", "onClick", ArgKind::None, b->onClick.calls, out);
    if (auto* t = dynamic_cast<Toggle*>(c))
      check(o, "Toggle", "onValueChanged", ArgKind::Bool, t->onValueChanged.calls, out);
    if (auto* s = dynamic_cast<Slider*>(c))
      check(o, "Slider", "onValueChanged", ArgKind::Float, s->onValueChanged.calls, out);
    if (auto* f = dynamic_cast<InputField*>(c)) {
      check(o, "InputField", "onValueChanged", ArgKind::String, f->onValueChanged.calls, out);
      check(o, "InputField", "onEndEdit", ArgKind::String, f->onEndEdit.calls, out);
    }
    if (auto* r = dynamic_cast<ScrollRect*>(c))
      check(o, "ScrollRect", "onValueChanged", ArgKind::None, r->onValueChanged.calls, out);
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) checkTree(*o.child(i), out);
}

}  // namespace

std::vector<std::string> EventCallCheck::problems(const Object& root) {
  std::vector<std::string> out;
  checkTree(root, out);
  return out;
}

}  // namespace engine
