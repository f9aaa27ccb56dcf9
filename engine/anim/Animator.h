// Plays an AnimatorController on the objects below its own: the current state's clip is sampled
// onto its curves' targets and its events fired each frame at Stage::Animation. Disabling the
// component pauses it where it is; enabling it again continues from there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/PropertyTarget.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;  // multiplies every state's speed; 0 or more

  Animator() = default;
  Animator(const Animator& other);

  // Restarts the named state from its start (even when it is the current one). An unknown name
  // is logged and changes nothing.
  void play(const std::string& state);
  // Unknown parameters are logged and ignored (reads give false).
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  // The controller's clips and their lengths; empty without a controller.
  std::vector<ClipInfo> clips() const;

  // The current state's name ("" before the first frame or without a controller), its time in
  // seconds since it was entered (speeds applied), and that time over the clip's length.
  std::string currentState() const;
  double stateTime() const { return time_; }
  double normalizedTime() const;

  // Advances by `dt` seconds of scaled time: fires the events the step crosses, takes at most one
  // transition, writes the curves. Called by the animation stage for enabled animators.
  void advance(double dt);

  void onEnable() override;
  void onDisable() override;

  static void reflect(TypeBuilder<Animator>& t);

 private:
  void ensureController();
  void enter(int state);
  // False when an event changed the state (the rest of the step is then dropped).
  bool fireEvents(const AnimationClip& clip, double from, double to, bool fromInclusive);
  bool firePasses(const AnimationClip& clip, double prev, double next);
  bool conditionsHold(const AnimatorTransition& t) const;
  void sample();

  std::shared_ptr<AnimatorController> active_;  // the controller the state below belongs to
  std::vector<bool> params_;
  int state_ = -1;
  double time_ = 0;
  bool fromStart_ = false;     // the next step's events include time 0
  std::uint64_t entries_ = 0;  // counts state entries, so an event that plays a state ends the step
  std::vector<PropertyTarget> targets_;
};

}  // namespace engine
