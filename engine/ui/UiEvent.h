// A UI event: the calls a document binds to it (EventCall, reflected as a JSON list) plus
// listeners added at run time by code. Invoking runs the document's calls first, then the
// listeners, each guarded. A copy (instantiate) takes the document's calls, never the listeners,
// which capture the original's context.
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/ui/EventCall.h"

namespace engine {

namespace detail {
// The event value as a method argument: its kind and text (what MethodInfo::invoke parses).
inline std::pair<ArgKind, std::string> eventArgument() { return {ArgKind::None, {}}; }
inline std::pair<ArgKind, std::string> eventArgument(bool v) {
  return {ArgKind::Bool, v ? "true" : "false"};
}
inline std::pair<ArgKind, std::string> eventArgument(int v) {
  return {ArgKind::Int, std::to_string(v)};
}
inline std::pair<ArgKind, std::string> eventArgument(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return {ArgKind::Float, std::string(buf, r.ptr)};
}
inline std::pair<ArgKind, std::string> eventArgument(const std::string& v) {
  return {ArgKind::String, v};
}
// Values methods cannot take (positions): only listeners see them.
template <typename T>
std::pair<ArgKind, std::string> eventArgument(const T&) {
  return {ArgKind::None, {}};
}
}  // namespace detail

// A is empty (a click) or one value type (bool, int, float, std::string, or any other type that
// only listeners receive).
template <typename... A>
class UiEvent {
  static_assert(sizeof...(A) <= 1, "a UI event carries at most one value");

 public:
  using Listener = std::function<void(const A&...)>;

  std::vector<EventCall> calls;

  UiEvent() = default;
  UiEvent(const UiEvent& other) : calls(other.calls) {}
  UiEvent& operator=(const UiEvent& other) {
    calls = other.calls;
    return *this;
  }

  // Returns an id for removeListener.
  int addListener(Listener fn) {
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  // Run-time listeners only; the document's calls stay.
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Safe against handlers that add or remove listeners, or destroy the event's owner: it works
  // on copies and does not touch this event after the first call starts.
  void invoke(const A&... args) const {
    auto bound = calls;
    auto listeners = listeners_;
    auto [kind, text] = detail::eventArgument(args...);
    for (const auto& c : bound) c.invoke(kind, text);
    for (const auto& l : listeners) guarded("UI event listener failed: ", [&] { l.fn(args...); });
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

// In documents an event is the list of its calls:
//   "onClick": [{"target": {"ref": "menu"}, "component": "Menu", "method": "open"}]
// Describes an event as a view of its list of calls; `calls` gives that list's address.
void describeEventCalls(FieldType& t, void* (*calls)(void* event, std::size_t));

template <typename... A>
struct FieldTraits<UiEvent<A...>> {
  static void describe(FieldType& t) {
    describeEventCalls(
        t, [](void* at, std::size_t) -> void* { return &static_cast<UiEvent<A...>*>(at)->calls; });
  }
};

}  // namespace engine
