/*
 * Animates up to three properties of a UI gradient from one beat, each behind its own switch.
 * OnBeat starts one named routine for each enabled property, and OnUpdate eases the enabled ones
 * back to rest. All three share the single `m_isBeat` flag, so none eases back while it is set.
 * For rotation, `Type` decides whether the beat changes the angle itself or the speed at which
 * OnUpdate advances it.
 */
#include "orvel/audio/SynchronizeUIGradient.h"

#include "engine/effects/UiGradient.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
// Looks the gradient up on each call, so no pointer to it is kept between frames.
engine::UiGradient& gradient(SoundSyncer& s) {
  return sync::need<engine::UiGradient>(s, "UI gradient");
}
struct Offset {
  float get(SoundSyncer& s) const { return gradient(s).offset; }
  void set(SoundSyncer& s, float v) const { gradient(s).offset = v; }
};
struct Offset2 {
  engine::Vec2 get(SoundSyncer& s) const { return gradient(s).offset2; }
  void set(SoundSyncer& s, engine::Vec2 v) const { gradient(s).offset2 = v; }
};
struct Rotation {
  float get(SoundSyncer& s) const { return gradient(s).rotation; }
  void set(SoundSyncer& s, float v) const { gradient(s).rotation = v; }
};
// Targets the component's own `speed` field rather than the gradient; the angle changes only when
// OnUpdate applies that speed.
struct Speed {
  float get(SoundSyncer& s) const { return static_cast<SynchronizeUIGradient&>(s).speed; }
  void set(SoundSyncer& s, float v) const { static_cast<SynchronizeUIGradient&>(s).speed = v; }
};
}  // namespace

void SynchronizeUIGradient::reflect(engine::TypeBuilder<SynchronizeUIGradient>& t) {
  t.field("IsSynchronizeOffset", &SynchronizeUIGradient::IsSynchronizeOffset)
      .field("IsSynchronizeVerticleHorizontalOffset",
             &SynchronizeUIGradient::IsSynchronizeVerticleHorizontalOffset)
      .field("IsSynchronizeRotation", &SynchronizeUIGradient::IsSynchronizeRotation)
      .field("beatOffset", &SynchronizeUIGradient::beatOffset)
      .field("restOffset", &SynchronizeUIGradient::restOffset)
      .field("VAndHBeatOffset", &SynchronizeUIGradient::VAndHBeatOffset)
      .field("VAndHRestOffset", &SynchronizeUIGradient::VAndHRestOffset)
      .field("Type", &SynchronizeUIGradient::Type)
      .field("beatRotation", &SynchronizeUIGradient::beatRotation)
      .field("restRotation", &SynchronizeUIGradient::restRotation)
      .field("speed", &SynchronizeUIGradient::speed)
      .field("startRotation", &SynchronizeUIGradient::startRotation)
      .field("_IsAffectedToUserSetting", &SynchronizeUIGradient::_IsAffectedToUserSetting);
}

void SynchronizeUIGradient::OnBeat() {
  SoundSyncer::OnBeat();
  if (IsSynchronizeOffset) {
    // Each property has its own routine name, so restarting one leaves the other two running.
    stopRoutine("UIGradientOffset");
    startRoutine("UIGradientOffset", UIGradientOffset(beatOffset));
  }
  if (IsSynchronizeVerticleHorizontalOffset) {
    stopRoutine("UIGradientVerticleAndHorizontalOffset");
    startRoutine("UIGradientVerticleAndHorizontalOffset",
                 UIGradientVerticleAndHorizontalOffset(VAndHBeatOffset));
  }
  if (IsSynchronizeRotation) {
    stopRoutine("UIGradientRotation");
    startRoutine("UIGradientRotation", UIGradientRotation(beatRotation));
  }
}

void SynchronizeUIGradient::OnUpdate() {
  sync::frameStep("Gradient synchronizer failed", [&] {
    if (IsSynchronizeRotation && Type == RotationType::BySpeed) {
      auto& g = gradient(*this);
      // The wrap is tested before the step, so an angle may stand just above 180 for one frame. At
      // 181 with startRotation -180, a speed of 90 and a 0.02 s frame, it becomes -180 and then
      // -178.2.
      if (g.rotation > 180) g.rotation = startRotation;
      g.rotation += frameTime() * speed;
    }
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    if (IsSynchronizeOffset) sync::easeToRest(*this, Offset{}, restOffset);
    if (IsSynchronizeVerticleHorizontalOffset) sync::easeToRest(*this, Offset2{}, VAndHRestOffset);
    if (IsSynchronizeRotation) {
      // restRotation has two meanings: an angle for Inherent, and the resting speed in degrees per
      // second otherwise. beatRotation is used in the same two ways.
      if (Type == RotationType::Inherent)
        sync::easeToRest(*this, Rotation{}, restRotation);
      else
        sync::easeToRest(*this, Speed{}, restRotation);
    }
  });
}

engine::Routine SynchronizeUIGradient::UIGradientOffset(float target) {
  // This runs when the routine is created, not while it plays, so clearing the switch later does
  // not stop a move already under way.
  if (!IsSynchronizeOffset) return sync::endBeat(this);
  return sync::moveToTarget(this, Offset{}, target);
}

engine::Routine SynchronizeUIGradient::UIGradientVerticleAndHorizontalOffset(engine::Vec2 target) {
  if (!IsSynchronizeVerticleHorizontalOffset) return sync::endBeat(this);
  return sync::moveToTarget(this, Offset2{}, target);
}

engine::Routine SynchronizeUIGradient::UIGradientRotation(float target) {
  if (!IsSynchronizeRotation) return sync::endBeat(this);
  // The mode is also read once here, so a change of Type during a beat takes effect for the beat
  // routine only on the next beat.
  if (Type == RotationType::BySpeed) return sync::moveToTarget(this, Speed{}, target);
  return sync::moveToTarget(this, Rotation{}, target);
}

}  // namespace orvel
