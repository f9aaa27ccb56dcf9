/*
 * Reads animation clips from JSON and settles their timing. fromJson checks the document's shape
 * strictly, gathers curves and events and hands them to the constructor, which sorts the events,
 * rejects bad times and works out the length. A clip built in code therefore meets the same timing
 * rules as a loaded one, and a player can stop at the first event past its window.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool validTime(float t) { return std::isfinite(t) && t >= 0; }

// A missing key gives a shared null, so callers treat it like an explicit null. The null is static
// because the result is a reference that must outlive this call.
const nlohmann::json& member(const nlohmann::json& o, const char* key) {
  static const nlohmann::json none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

std::string stringOf(const nlohmann::json& o, const char* key, bool required) {
  const auto& v = member(o, key);
  if (v.is_null() && !required) return {};
  if (!v.is_string()) throw std::runtime_error(cat("'", key, "' must be a string"));
  return v.get<std::string>();
}

// Rejects keys outside the list, so a misspelt optional key fails the load and is not silently
// dropped.
void onlyKeys(const nlohmann::json& o, std::initializer_list<std::string_view> keys) {
  for (auto& [k, v] : o.items())
    if (std::find(keys.begin(), keys.end(), k) == keys.end())
      throw std::runtime_error(cat("unknown key '", k, "'"));
}

}  // namespace

AnimationClip::AnimationClip(std::string name, std::vector<CurveBinding> curves,
                             std::vector<AnimationEvent> events, std::optional<float> length)
    : name_(std::move(name)), curves_(std::move(curves)), events_(std::move(events)) {
  std::stable_sort(
      events_.begin(), events_.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  float end = 0;
  for (const auto& c : curves_) {
    // Keys are sorted, so the first one tells whether any lies before 0.
    if (!c.curve.empty() && c.curve.startTime() < 0)
      throw std::invalid_argument(cat("curve '", c.path, ":", c.property, "' starts before 0"));
    end = std::max(end, c.curve.endTime());
  }
  for (const auto& e : events_) {
    if (!validTime(e.time))
      throw std::invalid_argument(cat("event '", e.function, "' has a bad time"));
    end = std::max(end, e.time);
  }
  if (length && !validTime(*length)) throw std::invalid_argument("the length must be 0 or more");
  // An explicit length wins even when it is shorter than the content. With a last key at 2 s and
  // an event at 2.5 s the clip lasts 2.5 s, but a given length of 1 makes it 1 s.
  length_ = length ? *length : end;
}

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const nlohmann::json& j,
                                                       const std::string& what) {
  // Follows the part being read so that the catch below can name it; the second curve reports as
  // "curve 1". It goes back to "clip" before the constructor runs.
  std::string where = "clip";
  try {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    onlyKeys(j, {"format", "name", "length", "curves", "events"});
    std::string name = stringOf(j, "name", false);
    std::optional<float> length;
    if (const auto& l = member(j, "length"); !l.is_null()) {
      if (!l.is_number()) throw std::runtime_error("'length' must be a number");
      length = l.get<float>();
    }
    std::vector<CurveBinding> curves;
    if (const auto& list = member(j, "curves"); !list.is_null()) {
      if (!list.is_array()) throw std::runtime_error("'curves' must be a list");
      for (std::size_t i = 0; i < list.size(); ++i) {
        where = cat("curve ", i);
        const auto& c = list[i];
        if (!c.is_object()) throw std::runtime_error("expected an object");
        onlyKeys(c, {"path", "component", "property", "keys"});
        CurveBinding b;
        b.path = stringOf(c, "path", false);
        b.component = stringOf(c, "component", false);
        b.property = stringOf(c, "property", true);
        // Leaving out "keys" is an error: the null that member gives is neither a number nor a
        // list.
        b.curve = AnimationCurve::fromJson(member(c, "keys"));
        curves.push_back(std::move(b));
      }
    }
    std::vector<AnimationEvent> events;
    if (const auto& list = member(j, "events"); !list.is_null()) {
      if (!list.is_array()) throw std::runtime_error("'events' must be a list");
      for (std::size_t i = 0; i < list.size(); ++i) {
        where = cat("event ", i);
        const auto& e = list[i];
        if (!e.is_object()) throw std::runtime_error("expected an object");
        onlyKeys(e, {"time", "function", "argument"});
        AnimationEvent ev;
        if (!member(e, "time").is_number()) throw std::runtime_error("'time' must be a number");
        ev.time = member(e, "time").get<float>();
        ev.function = stringOf(e, "function", true);
        // Kept as text, because the receiving method decides the type: 3 becomes "3" and true
        // becomes "true". Without an argument the field stays unset, and Animator picks a default
        // for the method's parameter.
        const auto& arg = member(e, "argument");
        if (arg.is_string())
          ev.argument = arg.get<std::string>();
        else if (arg.is_number() || arg.is_boolean())
          ev.argument = arg.dump();
        else if (!arg.is_null())
          throw std::runtime_error("'argument' must be a string, number or flag");
        events.push_back(std::move(ev));
      }
    }
    where = "clip";
    return std::make_shared<AnimationClip>(std::move(name), std::move(curves), std::move(events),
                                           length);
  } catch (const std::exception& e) {
    throw std::runtime_error(cat(what, ": ", where, ": ", e.what()));
  }
}

}  // namespace engine
