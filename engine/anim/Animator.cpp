/*
 * Steps the enabled animators of a world from its Stage::Animation hook. A step adopts a changed
 * controller, moves the time on, fires the events it crossed, then either takes one transition or
 * samples the clip onto its targets. Each state change goes through enter, which resets the time,
 * resolves the targets again and raises entries_. Events and property writes can run code that
 * plays another state, so the loops around them compare entries_ and stop when it has moved.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// Enabled animators in enable order; one Stage::Animation hook per world steps its own.
std::vector<Animator*>& enabledAnimators() {
  // Shared by all worlds, which is why stepWorld filters by world. The pointers are raw: onEnable
  // adds them and onDisable must take them out.
  static std::vector<Animator*> list;
  return list;
}

const char kAnimationHook = 0;  // its address keys the world's hook

void stepWorld(World& world) {
  const double dt = world.clock().deltaTime();
  // A copy: events may enable, disable or destroy animators.
  std::vector<Ref<Animator>> list;
  for (Animator* a : enabledAnimators())
    if (a->world() == &world) list.emplace_back(a);
  for (auto& ref : list) {
    Animator* a = ref.get();
    // An animator that an earlier one destroyed or disabled during this pass is skipped.
    if (!a || !a->isActiveAndEnabled()) continue;
    guarded("Animator step failed: ", [&] { a->advance(dt); });
  }
}

void ensureHook(World& world) {
  World* w = &world;
  world.ensureStageHook(&kAnimationHook, Stage::Animation, [w] { stepWorld(*w); });
}

std::string_view defaultArgument(ArgKind k) {
  switch (k) {
    case ArgKind::Int:
    case ArgKind::Float:
      return "0";
    case ArgKind::Bool:
      return "false";
    default:
      return "";
  }
}

// Whether the step from prevN to nextN (normalised times of a looping state) reaches
// exitTime + n for some whole n >= 0.
bool crossesExit(double prevN, double nextN, double exit) {
  if (nextN < exit) return false;
  if (prevN < exit) return true;
  // Past the first exit, counts whole loops since it. With exit 0.75, a step from 0.9 to 1.8 goes
  // from floor(0.15) = 0 to floor(1.05) = 1 and crosses; one from 0.9 to 1.6 does not.
  return std::floor(nextN - exit) > std::floor(prevN - exit);
}

}  // namespace

// Copies the settings only. The copy has no state or targets yet, so it starts in the default
// state and resolves targets below its own object.
Animator::Animator(const Animator& other)
    : Component(other), controller(other.controller), speed(other.speed) {}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller).field("speed", &Animator::speed);
  t.method("play", &Animator::play);
}

void Animator::onEnable() {
  auto& list = enabledAnimators();
  // A second entry would step this animator twice per frame.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  if (World* w = world()) ensureHook(*w);
}

void Animator::onDisable() {
  auto& list = enabledAnimators();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Animator::ensureController() {
  if (controller == active_) return;
  // Set before entering a state: enter samples, which may run code that calls back into this
  // animator, and that call must find the switch already made.
  active_ = controller;
  targets_.clear();
  state_ = -1;
  params_.clear();
  if (!active_) return;
  for (auto& p : active_->parameters()) params_.push_back(p.defaultValue);
  if (!active_->states().empty()) enter(active_->defaultState());
}

void Animator::enter(int state) {
  state_ = state;
  time_ = 0;
  fromStart_ = true;
  ++entries_;
  targets_.clear();
  const auto& clip = active_->states()[state].clip;
  if (!clip) return;
  for (const auto& b : clip->curves()) {
    std::string error;
    // Unresolved targets are stored as well, because sample pairs targets_[i] with the clip's
    // curve i.
    targets_.push_back(PropertyTarget::resolve(object(), b, error));
    if (!error.empty())
      log::warning(cat("Animator on '", object().name(), "', clip '", clip->name(), "': ", error));
  }
  // Writes the pose at time 0 at once, so the old state's pose does not linger until the next
  // step.
  sample();
}

void Animator::play(const std::string& state) {
  ensureController();
  const int i = active_ ? active_->findState(state) : -1;
  if (i < 0) {
    log::warning(cat("Animator on '", object().name(), "' has no state '", state, "'"));
    return;
  }
  enter(i);
}

void Animator::setBool(const std::string& name, bool value) {
  // Adopts a newly assigned controller first; otherwise the later switch would reset the value to
  // its default.
  ensureController();
  if (active_)
    for (std::size_t i = 0; i < params_.size(); ++i)
      if (active_->parameters()[i].name == name) {
        params_[i] = value;
        return;
      }
  log::warning(cat("Animator on '", object().name(), "' has no parameter '", name, "'"));
}

bool Animator::getBool(const std::string& name) const {
  const auto* c = controller.get();
  if (!c) return false;
  const auto& ps = c->parameters();
  // A const read cannot switch controllers, so until the switch it reports the new controller's
  // defaults.
  for (std::size_t i = 0; i < ps.size(); ++i)
    if (ps[i].name == name) return c == active_.get() ? params_[i] : ps[i].defaultValue;
  return false;
}

std::vector<ClipInfo> Animator::clips() const {
  return controller ? controller->clips() : std::vector<ClipInfo>{};
}

std::string Animator::currentState() const {
  if (!active_ || state_ < 0 || active_ != controller) return {};
  return active_->states()[state_].name;
}

double Animator::normalizedTime() const {
  if (!active_ || state_ < 0) return 0;
  const auto& clip = active_->states()[state_].clip;
  const double len = clip ? clip->length() : 0;
  // time_ is not wrapped, so a looping state goes past 1. A state without a clip, or with one of
  // length 0, counts as finished.
  return len > 0 ? time_ / len : 1.0;
}

bool Animator::fireEvents(const AnimationClip& clip, double from, double to, bool fromInclusive) {
  const std::uint64_t entries = entries_;
  for (const AnimationEvent& e : clip.events()) {
    if (e.time > to) break;
    // The start is normally excluded, so an event exactly where one step ends and the next begins
    // fires once.
    if (fromInclusive ? e.time < from : e.time <= from) continue;
    bool received = false;
    Object& o = object();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
      const TypeInfo* ti = c->typeInfo();
      const MethodInfo* m = ti ? ti->findMethod(e.function) : nullptr;
      if (!m) continue;
      received = true;
      std::string_view arg = e.argument ? std::string_view(*e.argument) : defaultArgument(m->arg);
      guarded(cat("Animation event ", e.function, " failed: "), [&] { m->invoke(c, arg); });
      // The method may have played a state or disabled this animator, so remaining receivers and
      // events no longer apply.
      if (entries_ != entries || !isActiveAndEnabled()) return false;
    }
    if (!received)
      log::warning(cat("Animation event '", e.function, "' of clip '", clip.name(),
                       "' has no receiver on '", o.name(), "'"));
  }
  return true;
}

bool Animator::firePasses(const AnimationClip& clip, double prev, double next) {
  const double len = clip.length();
  // A clip of length 0 never loops, as the code below divides by the length. Without looping both
  // ends are clamped to the length, so nothing fires again once the end is passed.
  const bool loop = active_->states()[state_].loop && len > 0;
  if (!loop)
    return fireEvents(clip, std::min(prev, double(len)), std::min(next, double(len)), fromStart_);
  // A step that ended exactly on a loop boundary fired that pass's end, not the next one's start.
  bool inclusive = fromStart_ || (prev > 0 && std::fmod(prev, len) == 0);
  // Splits the step at loop boundaries. In a 2 s clip, a step from 1.5 to 4.5 covers 1.5 to 2,
  // then 0 to 2, then 0 to 0.5, if the pass limit allows.
  double pos = prev;
  for (int pass = 0;; ++pass) {
    const double base = std::floor(pos / len) * len;
    const double end = std::min(next, base + len);
    if (!fireEvents(clip, pos - base, end - base, inclusive)) return false;
    if (next <= base + len) return true;
    if (pass + 1 >= limits::kAnimationMaxLoopsPerFrame) return true;  // the rest is skipped
    pos = base + len;
    inclusive = true;
  }
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
  const auto& ps = active_->parameters();
  for (const auto& c : t.conditions) {
    bool value = false;
    // A parameter the controller lacks reads as false, so a condition that wants false holds.
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (ps[i].name == c.parameter) value = params_[i];
    if (value != c.value) return false;
  }
  return true;
}

void Animator::advance(double dt) {
  ensureController();
  if (!active_ || state_ < 0) return;
  const AnimatorState& st = active_->states()[state_];
  const double len = st.clip ? st.clip->length() : 0;
  const double prevN = normalizedTime();
  const double d = dt * std::max(0.0f, speed) * st.speed;
  // With no time passing, no events fire and fromStart_ stays set, so events at time 0 wait for
  // the first real step. Transitions are still checked.
  if (d > 0) {
    const double prev = time_;
    time_ += d;
    if (st.clip && !firePasses(*st.clip, prev, time_)) return;
    // Reached only when no event entered a state; a newly entered state needs its own flag kept.
    fromStart_ = false;
  }
  const double nextN = normalizedTime();
  for (const AnimatorTransition& t : active_->transitions()) {
    // A from of -1 matches any state but the target, which would otherwise restart on each step
    // while the conditions hold.
    if (t.from != state_ && !(t.from == -1 && t.to != state_)) continue;
    if (!conditionsHold(t)) continue;
    if (t.hasExitTime) {
      // A looping state can leave only in a step that crosses the exit point; others can leave at
      // any time after it.
      const bool reached =
          st.loop && len > 0 ? crossesExit(prevN, nextN, t.exitTime) : nextN >= t.exitTime;
      if (!reached) continue;
    }
    enter(t.to);
    return;
  }
  sample();
}

void Animator::sample() {
  if (!active_ || state_ < 0) return;
  const AnimatorState& st = active_->states()[state_];
  if (!st.clip) return;
  const double len = st.clip->length();
  // For a looping 2 s clip, 5 s reads the curves at 1 s; without looping the last pose is held.
  const double t = st.loop && len > 0 ? std::fmod(time_, len) : std::min(time_, len);
  const auto& curves = st.clip->curves();
  const std::uint64_t entries = entries_;
  for (std::size_t i = 0; i < targets_.size() && i < curves.size(); ++i) {
    if (!targets_[i].valid()) continue;
    targets_[i].apply(curves[i].curve.evaluate(static_cast<float>(t)));
    // Activating or deactivating an object may run code that plays another state.
    if (entries_ != entries) return;
  }
}

}  // namespace engine
