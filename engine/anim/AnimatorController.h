// The state machine an Animator runs: states (each a clip, looping or not, with a speed), a
// default state, boolean parameters, and transitions taken when their conditions hold (at once,
// or once the state has played to its exit time). An asset, read from a JSON document whose
// clips are other documents of the same bundle (or written inline).
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/scene/Asset.h"

namespace engine {

class AssetSource;

struct AnimatorState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;  // may be null: an empty state of length 0
  bool loop = false;
  float speed = 1;  // 0 or more
};

struct AnimatorCondition {
  std::string parameter;
  bool value = true;  // the transition needs the parameter to be this
};

struct AnimatorTransition {
  int from = -1;  // state index; -1 = from any state (never into the current one)
  int to = 0;
  std::vector<AnimatorCondition> conditions;  // all must hold
  // With exit time the transition waits until the state has played `exitTime` of its length
  // (1 = to its end; above 1 for several loops).
  bool hasExitTime = false;
  float exitTime = 1;
};

struct AnimatorParameter {
  std::string name;
  bool defaultValue = false;
};

struct ClipInfo {
  std::string name;
  float length = 0;  // seconds
};

class AnimatorController : public Asset {
 public:
  static constexpr std::string_view kAssetType = "AnimatorController";
  std::string_view assetType() const override { return kAssetType; }

  // Throws std::invalid_argument when a transition names a missing state, the default state is
  // out of range, or names repeat.
  AnimatorController(std::vector<AnimatorState> states, std::vector<AnimatorParameter> parameters,
                     std::vector<AnimatorTransition> transitions, int defaultState = 0);

  // {"parameters": [{"name", "default"?}], "states": [{"name", "clip"?, "loop"?, "speed"?}],
  //  "defaultState"?: name, "transitions": [{"from": name or "any", "to": name,
  //  "conditions"?: [{"parameter", "value"?}], "hasExitTime"?, "exitTime"?}]}.
  // A state's "clip" is a path loaded from `clips` (the same bundle) or an inline clip object.
  // Throws std::runtime_error naming `what` and the entry at fault.
  static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& j,
                                                      const std::string& what, AssetSource* clips);

  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  int findState(std::string_view name) const;  // -1 when absent
  // Every state's clip once, in state order, with its length.
  std::vector<ClipInfo> clips() const;

 private:
  std::vector<AnimatorState> states_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorTransition> transitions_;
  int defaultState_ = 0;
};

// Registers the "AnimationClip" and "AnimatorController" asset loaders.
void registerAnimationAssetLoaders();

}  // namespace engine
