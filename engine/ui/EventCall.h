// Persistent event calls: what a document binds a UI event to. Each call names a target object,
// optionally a component type on it, a method registered for reflection, and where the method's
// argument comes from (the event's own value, a fixed value, or none). Calls are resolved by name
// when they run, so a call to a missing method is reported then and never crashes.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

// Where a call's argument comes from. Event: the event's own value (a slider's value, a toggle's
// state, a field's text; nothing for a button). The others: the call's fixed value of that type.
enum class CallArgument { Event, None, String, Int, Float, Bool };

template <>
struct EnumNames<CallArgument> {
  static constexpr std::pair<CallArgument, std::string_view> values[] = {
      {CallArgument::Event, "Event"},   {CallArgument::None, "None"},
      {CallArgument::String, "String"}, {CallArgument::Int, "Int"},
      {CallArgument::Float, "Float"},   {CallArgument::Bool, "Bool"}};
};

struct EventCall {
  Ref<Object> target;
  // A registered component type name (derived types match); "" calls every component of the
  // target that has the method, as host messages do.
  std::string component;
  std::string method;
  CallArgument argument = CallArgument::Event;
  std::string stringValue;
  int intValue = 0;
  float floatValue = 0;
  bool boolValue = false;

  static void reflect(TypeBuilder<EventCall>& b);

  // Runs the call. `valueKind`/`value` are the event's own value as text (ArgKind::None when the
  // event carries none). A destroyed or inactive target is skipped; an unknown type or method,
  // or an argument the method cannot take, is logged. Never throws.
  void invoke(ArgKind valueKind, std::string_view value) const;

  // Why this call cannot run against its target as it is now ("" when it can), for an event
  // whose own value is of kind `eventValue`: for checking scenes after they load.
  std::string problem(ArgKind eventValue) const;
};

}  // namespace engine
