/*
 * Turns a JSON document into the states, parameters and transitions of an animation state machine,
 * and rejects data that does not fit together. Small strict helpers read the fields. Parameters
 * and states are parsed first because transitions refer to both by name, and state names become
 * indices on the way. The constructor then checks ranges and repeated names, so controllers built
 * directly in code obey the same rules as loaded ones. The registration function connects both
 * parsers to the global loader table and passes the controller's own source along, so its clips
 * come from the same place.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/Json.h"

namespace engine {

namespace {

// Gives a shared null value for an absent key, so callers treat a missing key and an explicit null
// alike. The reference points into `o` or at the static, so `o` must outlive its use.
const nlohmann::json& member(const nlohmann::json& o, const char* key) {
  static const nlohmann::json none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

// Run before an entry's fields are read: it proves the entry is an object and turns a misspelt
// optional key into an error instead of a silently used default.
void onlyKeys(const nlohmann::json& o, std::initializer_list<std::string_view> keys) {
  if (!o.is_object()) throw std::runtime_error("expected an object");
  for (auto& [k, v] : o.items())
    if (std::find(keys.begin(), keys.end(), k) == keys.end())
      throw std::runtime_error(cat("unknown key '", k, "'"));
}

std::string text(const nlohmann::json& o, const char* key) {
  const auto& v = member(o, key);
  if (!v.is_string()) throw std::runtime_error(cat("'", key, "' must be a string"));
  return v.get<std::string>();
}

// The type of the fallback decides which JSON type is accepted: `false` demands a boolean, `1.0f`
// takes a number, so "speed": 2 reads as 2.0f. A wrong type throws; only a missing or null value
// gives the fallback.
template <typename T>
T value(const nlohmann::json& o, const char* key, T fallback) {
  const auto& v = member(o, key);
  if (v.is_null()) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) throw std::runtime_error(cat("'", key, "' must be true or false"));
  } else if (!v.is_number()) {
    throw std::runtime_error(cat("'", key, "' must be a number"));
  }
  return v.get<T>();
}

// The empty array is static because a reference is returned. Callers can loop over an optional
// list without testing for it.
const nlohmann::json& list(const nlohmann::json& o, const char* key) {
  static const nlohmann::json empty = nlohmann::json::array();
  const auto& v = member(o, key);
  if (v.is_null()) return empty;
  if (!v.is_array()) throw std::runtime_error(cat("'", key, "' must be a list"));
  return v;
}

}  // namespace

AnimatorController::AnimatorController(std::vector<AnimatorState> states,
                                       std::vector<AnimatorParameter> parameters,
                                       std::vector<AnimatorTransition> transitions,
                                       int defaultState)
    : states_(std::move(states)),
      parameters_(std::move(parameters)),
      transitions_(std::move(transitions)),
      defaultState_(defaultState) {
  // The views point into strings owned by states_ and later parameters_, so the checks run on the
  // members, after the arguments have been moved from.
  std::set<std::string_view> names;
  for (auto& s : states_) {
    if (!names.insert(s.name).second)
      throw std::invalid_argument(cat("state '", s.name, "' repeats"));
    // A plain comparison with 0 would let NaN through, so finiteness is tested as well. A speed of
    // exactly 0 is accepted.
    if (!std::isfinite(s.speed) || s.speed < 0)
      throw std::invalid_argument(cat("state '", s.name, "' needs a speed of 0 or more"));
  }
  // States and parameters are separate name spaces: a state and a parameter may both be called
  // "jump".
  names.clear();
  for (auto& p : parameters_)
    if (!names.insert(p.name).second)
      throw std::invalid_argument(cat("parameter '", p.name, "' repeats"));
  // With no states the default index is not checked, as no value could be valid. Any transition is
  // still refused then, since its target must be below n = 0.
  const int n = static_cast<int>(states_.size());
  if (n > 0 && (defaultState_ < 0 || defaultState_ >= n))
    throw std::invalid_argument("the default state is not a state");
  for (auto& t : transitions_) {
    if (t.from < -1 || t.from >= n || t.to < 0 || t.to >= n)
      throw std::invalid_argument("a transition names a missing state");
    // Checked even when hasExitTime is false, so the stored number is finite in either case.
    if (!std::isfinite(t.exitTime) || t.exitTime < 0)
      throw std::invalid_argument("a transition's exit time must be 0 or more");
  }
}

int AnimatorController::findState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Clips are compared by pointer, not by name. States using A, B, A give A, B, while two separate
// clip objects with equal names both appear. States without a clip are skipped.
std::vector<ClipInfo> AnimatorController::clips() const {
  std::vector<ClipInfo> out;
  std::vector<const AnimationClip*> seen;
  for (auto& s : states_) {
    if (!s.clip || std::find(seen.begin(), seen.end(), s.clip.get()) != seen.end()) continue;
    seen.push_back(s.clip.get());
    out.push_back({s.clip->name(), s.clip->length()});
  }
  return out;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const nlohmann::json& j,
                                                                 const std::string& what,
                                                                 AssetSource* clips) {
  // Tracks the entry being read. The catch at the end puts it into the message, so helpers can
  // throw short texts without knowing their position.
  std::string where = "controller";
  try {
    onlyKeys(j, {"format", "parameters", "states", "defaultState", "transitions"});
    std::vector<AnimatorParameter> params;
    const auto& plist = list(j, "parameters");
    for (std::size_t i = 0; i < plist.size(); ++i) {
      where = cat("parameter ", i);
      onlyKeys(plist[i], {"name", "default"});
      params.push_back({text(plist[i], "name"), value(plist[i], "default", false)});
    }
    std::vector<AnimatorState> states;
    const auto& slist = list(j, "states");
    for (std::size_t i = 0; i < slist.size(); ++i) {
      where = cat("state ", i);
      const auto& s = slist[i];
      onlyKeys(s, {"name", "clip", "loop", "speed"});
      AnimatorState st;
      st.name = text(s, "name");
      where = cat("state '", st.name, "'");
      st.loop = value(s, "loop", false);
      st.speed = value(s, "speed", 1.0f);
      const auto& clip = member(s, "clip");
      // A string is a path and needs a source, an object is parsed in place, and null or absent
      // leaves the state without a clip. Only the path form fails when `clips` is null.
      if (clip.is_string()) {
        if (!clips) throw std::runtime_error("clips by path need a bundle or asset folder");
        st.clip = std::dynamic_pointer_cast<AnimationClip>(
            clips->load(clip.get<std::string>(), AnimationClip::kAssetType));
      } else if (clip.is_object()) {
        st.clip = AnimationClip::fromJson(clip, "inline clip");
      } else if (!clip.is_null()) {
        throw std::runtime_error("'clip' must be a path or a clip");
      }
      states.push_back(std::move(st));
    }
    // Usable only once the state list is complete, so a transition may name any state whatever the
    // order in the document. With repeated names it finds the first, but the constructor then
    // refuses the controller.
    auto stateIndex = [&](const std::string& name) {
      for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
      throw std::runtime_error(cat("no state '", name, "'"));
    };
    // Without "defaultState" the first state is used. Index 0 is also fine for an empty list,
    // where the constructor does not check it.
    int defaultState = 0;
    where = "controller";
    if (!member(j, "defaultState").is_null()) defaultState = stateIndex(text(j, "defaultState"));
    std::vector<AnimatorTransition> transitions;
    const auto& tlist = list(j, "transitions");
    for (std::size_t i = 0; i < tlist.size(); ++i) {
      where = cat("transition ", i);
      const auto& t = tlist[i];
      onlyKeys(t, {"from", "to", "conditions", "hasExitTime", "exitTime"});
      AnimatorTransition tr;
      const std::string from = text(t, "from");
      // "any" is tested before the lookup, so as a source it means every state, even if a state
      // has that name.
      tr.from = from == "any" ? -1 : stateIndex(from);
      tr.to = stateIndex(text(t, "to"));
      tr.hasExitTime = value(t, "hasExitTime", false);
      tr.exitTime = value(t, "exitTime", 1.0f);
      const auto& clist = list(t, "conditions");
      for (const auto& c : clist) {
        onlyKeys(c, {"parameter", "value"});
        tr.conditions.push_back({text(c, "parameter"), value(c, "value", true)});
      }
      // The constructor does not look at conditions, so this is where a condition on an undeclared
      // parameter is caught.
      for (const auto& c : tr.conditions)
        if (std::none_of(params.begin(), params.end(),
                         [&](auto& p) { return p.name == c.parameter; }))
          throw std::runtime_error(cat("no parameter '", c.parameter, "'"));
      transitions.push_back(std::move(tr));
    }
    where = "controller";
    // Inside the try block so that the constructor's std::invalid_argument also leaves as a
    // std::runtime_error with `what` in front.
    return std::make_shared<AnimatorController>(std::move(states), std::move(params),
                                                std::move(transitions), defaultState);
  } catch (const std::exception& e) {
    throw std::runtime_error(cat(what, ": ", where, ": ", e.what()));
  }
}

void registerAnimationAssetLoaders() {
  AssetLoaders::global().add(std::string(AnimationClip::kAssetType),
                             [](std::vector<std::uint8_t> bytes, const std::string& path,
                                AssetSource&) -> std::shared_ptr<Asset> {
                               // A view of `bytes`, which the lambda owns until it returns, so
                               // parsing needs no copy of the text.
                               std::string_view s(reinterpret_cast<const char*>(bytes.data()),
                                                  bytes.size());
                               return AnimationClip::fromJson(parseJson(s, path), path);
                             });
  AssetLoaders::global().add(std::string(AnimatorController::kAssetType),
                             [](std::vector<std::uint8_t> bytes, const std::string& path,
                                AssetSource& from) -> std::shared_ptr<Asset> {
                               std::string_view s(reinterpret_cast<const char*>(bytes.data()),
                                                  bytes.size());
                               return AnimatorController::fromJson(parseJson(s, path), path, &from);
                             });
}

}  // namespace engine
