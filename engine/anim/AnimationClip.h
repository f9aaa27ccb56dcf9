// Animation clips: keyframe curves on properties of objects below an animator, and events that
// call methods by name on the animator's own object at given times. A clip is an asset (a JSON
// document in a bundle); an Animator plays it.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/scene/Asset.h"

namespace engine {

// What a curve drives. `path` is "" for the animator's object or a "child/grandchild" path below
// it. `component` is "" for the object and its transform (properties: position.x|y|z,
// rotation.x|y|z in degrees, scale.x|y|z, anchoredPosition.x|y, sizeDelta.x|y, active), or a
// registered component type whose reflected field is named by `property`: "fillAmount" for a
// number or flag, "color.a" for one channel of a colour or vector field, "enabled" for the
// component's enabled flag. Flags read a curve value above 0.5 as true.
struct CurveBinding {
  std::string path;
  std::string component;
  std::string property;
  AnimationCurve curve;
};

// Calls `function` on every component of the animator's object that has a method of that name;
// the argument is parsed by the method's argument type (and ignored by methods without one).
struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string function;
  std::optional<std::string> argument;
};

class AnimationClip : public Asset {
 public:
  static constexpr std::string_view kAssetType = "AnimationClip";
  std::string_view assetType() const override { return kAssetType; }

  AnimationClip() = default;
  // Events are sorted by time (stable). Without an explicit length the clip lasts until its
  // last key or event. Throws std::invalid_argument for a negative or non-finite time or length.
  AnimationClip(std::string name, std::vector<CurveBinding> curves,
                std::vector<AnimationEvent> events, std::optional<float> length = std::nullopt);

  // {"name", "length"?, "curves": [{"path", "component", "property", "keys"}],
  //  "events": [{"time", "function", "argument"?}]}. Throws std::runtime_error naming `what`
  // and the curve or event at fault.
  static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j, const std::string& what);

  const std::string& name() const { return name_; }
  float length() const { return length_; }  // seconds
  const std::vector<CurveBinding>& curves() const { return curves_; }
  const std::vector<AnimationEvent>& events() const { return events_; }

 private:
  std::string name_;
  std::vector<CurveBinding> curves_;
  std::vector<AnimationEvent> events_;
  float length_ = 0;
};

}  // namespace engine
