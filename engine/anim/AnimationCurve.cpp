/*
 * Builds, evaluates and converts keyframe curves. Whatever the route, keys pass through the
 * constructor, which checks them, sorts them by time and fills in automatic tangents. evaluate
 * relies on that order for its binary search and on the tangents being ready, so it only has to
 * find the segment around a time and blend its two keys. The FieldTraits hooks at the end let
 * reflected fields use the same JSON form.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

namespace {

bool finite(const Keyframe& k) {
  return std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.inTangent) &&
         std::isfinite(k.outTangent);
}

float number(const nlohmann::json& j, const char* what) {
  if (!j.is_number()) throwFieldError(cat(what, ": expected a number, got ", jsonTypeName(j)));
  return j.get<float>();
}

Interpolation interpolationOf(const nlohmann::json& j) {
  if (j.is_string())
    if (auto e = enumFromName<Interpolation>(j.get<std::string>())) return *e;
  throwFieldError("interpolation is one of constant, linear, smooth");
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Checked before the sort, because a NaN time compares false with everything and would break the
  // ordering the sort needs.
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (!finite(keys_[i])) throw std::invalid_argument(cat("key ", i, " is not a finite number"));
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  const std::size_t n = keys_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Keyframe& k = keys_[i];
    if (!k.autoTangents) continue;
    float slope = 0;
    // The slope of the line through both neighbours: for keys (0, 0), (1, 5), (2, 4) the middle
    // key gets (4 - 0) / (2 - 0) = 2. End keys stay flat, as do keys whose neighbours share one
    // time, which would divide by zero.
    if (i > 0 && i + 1 < n) {
      const float dt = keys_[i + 1].time - keys_[i - 1].time;
      if (dt > 0) slope = (keys_[i + 1].value - keys_[i - 1].value) / dt;
    }
    k.inTangent = k.outTangent = slope;
  }
}

AnimationCurve AnimationCurve::constant(float value) {
  Keyframe k;
  k.value = value;
  return AnimationCurve({k});
}

// Both keys are linear because the constructor may swap them: when t1 is before t0, b starts the
// segment and its interpolation counts.
AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  Keyframe a, b;
  a.time = t0, a.value = v0, a.interpolation = Interpolation::Linear;
  b.time = t1, b.value = v1, b.interpolation = Interpolation::Linear;
  return AnimationCurve({a, b});
}

float AnimationCurve::evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (!(t > keys_.front().time)) return keys_.front().value;  // also catches NaN
  if (t >= keys_.back().time) return keys_.back().value;
  // First key after t; t lies in [a.time, b.time).
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float x, const Keyframe& k) { return x < k.time; });
  // The two returns above leave t strictly between the first and last times, so both it and it - 1
  // are real keys. Where two inner keys share a time, the search passes both and the later one
  // starts the next segment, which makes a jump.
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float u = (t - a.time) / span;
  switch (a.interpolation) {
    case Interpolation::Constant:
      return a.value;
    case Interpolation::Linear:
      return a.value + (b.value - a.value) * u;
    case Interpolation::Smooth:
      break;
  }
  // Cubic Hermite with tangents scaled to the segment's length.
  const float u2 = u * u, u3 = u2 * u;
  // At u = 0 only h00 is 1 and at u = 1 only h01 is, so the curve meets both keys exactly. From 0
  // to 10 with flat tangents, u = 0.25 gives h01 = 0.15625 and a value of 1.5625, where a straight
  // line would give 2.5.
  const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
  const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

AnimationCurve AnimationCurve::fromJson(const nlohmann::json& j) {
  if (j.is_number()) return constant(j.get<float>());
  if (!j.is_array()) throwFieldError("expected a number or a list of keys, got " + jsonTypeName(j));
  checkListSize(j);
  std::vector<Keyframe> keys;
  keys.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    Keyframe k;
    try {
      if (e.is_array()) {
        if (e.size() != 2) throwFieldError("a key as a list is [time, value]");
        k.time = number(e[0], "time");
        k.value = number(e[1], "value");
      } else if (e.is_object()) {
        // Giving either "in" or "out" turns automatic tangents off for both, so the one left out
        // stays 0. A missing time or value is 0 too.
        for (auto& [name, value] : e.items()) {
          if (name == "time")
            k.time = number(value, "time");
          else if (name == "value")
            k.value = number(value, "value");
          else if (name == "in")
            k.inTangent = number(value, "in"), k.autoTangents = false;
          else if (name == "out")
            k.outTangent = number(value, "out"), k.autoTangents = false;
          else if (name == "interpolation")
            k.interpolation = interpolationOf(value);
          else
            throwFieldError(cat("unknown key field '", name, "'"));
        }
      } else {
        throwFieldError("expected [time, value] or an object, got " + jsonTypeName(e));
      }
      // Caught here so that the error is a FieldError with the key's index; the constructor would
      // throw std::invalid_argument.
      if (!finite(k)) throwFieldError("not a finite number");
    } catch (const FieldError& err) {
      throwFieldError(cat("key ", i, ": ", err.what()));
    }
    keys.push_back(k);
  }
  return AnimationCurve(std::move(keys));
}

nlohmann::json AnimationCurve::toJson() const {
  auto out = nlohmann::json::array();
  for (const Keyframe& k : keys_) {
    nlohmann::json e = {{"time", k.time},
                        {"value", k.value},
                        {"interpolation", std::string(enumName(k.interpolation))}};
    // Automatic tangents are left out, since reading them back would turn them into fixed ones.
    if (!k.autoTangents) e["in"] = k.inTangent, e["out"] = k.outTangent;
    out.push_back(std::move(e));
  }
  return out;
}

void FieldTraits<AnimationCurve>::describe(FieldType& t) {
  t.readJson = [](void* at, const nlohmann::json& j, ReadContext&) {
    *static_cast<AnimationCurve*>(at) = AnimationCurve::fromJson(j);
  };
  t.writeJson = [](const void* at) { return static_cast<const AnimationCurve*>(at)->toJson(); };
}

}  // namespace engine
