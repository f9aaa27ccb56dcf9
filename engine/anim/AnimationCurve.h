// Keyframe curves: a float over time, as clips animate properties and particle modules shape
// values over a particle's life. Each key says how the segment after it is drawn: held
// (constant), straight (linear) or a cubic through the keys' tangents (smooth).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/doc/FieldJson.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

enum class Interpolation { Constant, Linear, Smooth };

template <>
struct EnumNames<Interpolation> {
  static constexpr std::pair<Interpolation, std::string_view> values[] = {
      {Interpolation::Constant, "constant"},
      {Interpolation::Linear, "linear"},
      {Interpolation::Smooth, "smooth"}};
};

struct Keyframe {
  float time = 0;  // seconds (clips) or normalised life 0..1 (particle modules)
  float value = 0;
  // Slopes in value per unit of time, used by smooth segments. With autoTangents they are
  // computed from the neighbouring keys (flat at the first and last key).
  float inTangent = 0;
  float outTangent = 0;
  bool autoTangents = true;
  Interpolation interpolation = Interpolation::Smooth;  // of the segment that starts here
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time (stable for equal times). Throws std::invalid_argument when a time,
  // value or tangent is not finite.
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve constant(float value);
  static AnimationCurve linear(float t0, float v0, float t1, float v1);

  // Held at the first and last key's values outside the keys; 0 for a curve without keys.
  float evaluate(float t) const;

  bool empty() const { return keys_.empty(); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

  // A number (a constant curve) or a list of keys, each [time, value] or
  // {"time", "value", "in", "out", "interpolation"}. Throws FieldError naming the key.
  static AnimationCurve fromJson(const nlohmann::json& j);
  nlohmann::json toJson() const;

 private:
  std::vector<Keyframe> keys_;
};

// In documents a curve is a number (a constant) or its list of keys.
template <>
struct FieldTraits<AnimationCurve> {
  static void describe(FieldType& t);
};

}  // namespace engine
