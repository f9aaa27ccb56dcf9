/*
 * Resolves a bound UI event call by name and runs it. Both invoke and problem go through
 * receivers, which turns the target, component type and method name into component and method
 * pairs, or gives a reason when there are none. invoke then picks the argument text for each pair
 * and calls it, while problem applies the same argument rules without calling anything. Nothing is
 * kept between runs, so a change to the target's components counts the next time.
 */
#include "engine/ui/EventCall.h"

#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// Makes an event's field read as a view whose element is the whole vector of calls, reached
// through the `calls` function.
void describeEventCalls(FieldType& t, void* (*calls)(void* event, std::size_t)) {
  t.shape = FieldShape::View;
  t.element = &fieldTypeOf<std::vector<EventCall>>();
  t.item = calls;
}

void EventCall::reflect(TypeBuilder<EventCall>& b) {
  b.field("target", &EventCall::target)
      .field("component", &EventCall::component)
      .field("method", &EventCall::method)
      .field("argument", &EventCall::argument)
      .field("stringValue", &EventCall::stringValue)
      .field("intValue", &EventCall::intValue)
      .field("floatValue", &EventCall::floatValue)
      .field("boolValue", &EventCall::boolValue);
}

namespace {

struct Receiver {
  Component* component;
  const MethodInfo* method;
};

// The components of the call's target that take the call; `why` says why there are none.
std::vector<Receiver> receivers(const EventCall& call, std::string& why) {
  std::vector<Receiver> out;
  Object* target = call.target.get();
  if (!target) {
    why = "its target is gone";
    return out;
  }
  const TypeInfo* wanted = nullptr;
  if (!call.component.empty()) {
    wanted = TypeRegistry::global().find(call.component);
    if (!wanted) {
      why = cat("'", call.component, "' is not a registered component type");
      return out;
    }
  }
  // Tells two failures apart: the target lacks the named type, or has it but without the method.
  bool typeFound = false;
  for (std::size_t i = 0; i < target->componentCount(); ++i) {
    Component* c = target->component(i);
    const TypeInfo* t = c->typeInfo();
    // Without a named type, every component that has type info is a candidate.
    if (!t || (wanted && !t->isA(*wanted))) continue;
    typeFound = true;
    if (const MethodInfo* m = t->findMethod(call.method)) {
      out.push_back({c, m});
      if (wanted) break;  // a named type means one component
    }
  }
  if (out.empty()) {
    if (wanted && !typeFound)
      why = cat("'", target->name(), "' has no ", call.component);
    else
      why = cat("no component of '", target->name(), "' has a method '", call.method, "'");
  }
  return out;
}

std::string fixedArgument(const EventCall& c) {
  switch (c.argument) {
    case CallArgument::String:
      return c.stringValue;
    case CallArgument::Int:
      return std::to_string(c.intValue);
    case CallArgument::Float:
      return detail::eventArgument(c.floatValue).second;
    case CallArgument::Bool:
      return c.boolValue ? "true" : "false";
    // Event and None have no fixed value; invoke deals with both before it gets here.
    default:
      return {};
  }
}

}  // namespace

void EventCall::invoke(ArgKind valueKind, std::string_view value) const {
  Object* target = this->target.get();
  // This return comes before the lookup, so a destroyed or inactive target is skipped without a
  // warning.
  if (!target || !target->activeInHierarchy()) return;
  std::string why;
  auto list = receivers(*this, why);
  if (list.empty()) {
    log::warning(cat("UI event call ", component, ".", method, " not made: ", why));
    return;
  }
  // Components are re-checked through refs: an earlier receiver may destroy a later one.
  std::vector<Ref<Component>> refs;
  refs.reserve(list.size());
  for (auto& r : list) refs.emplace_back(r.component);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = refs[i].get();
    if (!c) continue;
    const MethodInfo& m = *list[i].method;
    std::string arg;
    // A method without an argument runs whatever `argument` says, so a slider's event can call one
    // too.
    if (m.arg != ArgKind::None) {
      if (argument == CallArgument::Event) {
        if (valueKind == ArgKind::None) {
          log::warning(cat("UI event call ", target->name(), ".", method,
                           " not made: the method takes an argument and the event has none"));
          // Only this receiver is skipped; a later one whose method takes no argument still runs.
          continue;
        }
        arg = std::string(value);
      } else if (argument == CallArgument::None) {
        log::warning(cat("UI event call ", target->name(), ".", method,
                         " not made: the method takes an argument and the call gives none"));
        continue;
      } else {
        arg = fixedArgument(*this);
      }
    }
    guarded(cat("UI event call ", target->name(), ".", method, " failed: "),
            [&] { m.invoke(c, arg); });
  }
}

// Unlike invoke, it ignores whether the target is active and reports a destroyed one. A single
// receiver that cannot be given its argument is enough to report the call, even if others could
// run.
std::string EventCall::problem(ArgKind eventValue) const {
  if (method.empty()) return "the call names no method";
  std::string why;
  auto list = receivers(*this, why);
  if (list.empty()) return why;
  for (auto& r : list) {
    if (r.method->arg == ArgKind::None) continue;
    if (argument == CallArgument::None)
      return cat("'", method, "' takes an argument and the call gives none");
    if (argument == CallArgument::Event && eventValue == ArgKind::None)
      return cat("'", method, "' takes an argument and the event has none");
  }
  return {};
}

}  // namespace engine
