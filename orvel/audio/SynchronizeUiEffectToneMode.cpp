/*
 * Raises the level of a UI tone effect to `BeatAmount` on a beat and eases it to `RestAmount`
 * between beats. The level lives only in the effect, so the beat routine and the easing both start
 * from whatever it currently holds.
 */
#include "orvel/audio/SynchronizeUiEffectToneMode.h"

#include "engine/effects/UiTone.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  // The effect is looked up again on each read and write, so no reference to it is held across
  // frames.
  float get(SoundSyncer& s) const { return sync::need<engine::UiTone>(s, "UI tone effect").level; }
  void set(SoundSyncer& s, float v) const {
    sync::need<engine::UiTone>(s, "UI tone effect").level = v;
  }
};
}  // namespace

void SynchronizeUiEffectToneMode::reflect(engine::TypeBuilder<SynchronizeUiEffectToneMode>& t) {
  t.field("BeatAmount", &SynchronizeUiEffectToneMode::BeatAmount)
      .field("RestAmount", &SynchronizeUiEffectToneMode::RestAmount)
      .field("_IsAffectedToUserSetting", &SynchronizeUiEffectToneMode::_IsAffectedToUserSetting);
}

void SynchronizeUiEffectToneMode::OnBeat() {
  SoundSyncer::OnBeat();
  // A new beat replaces the move still running from the last one.
  stopRoutine("UIEffectToneLevel");
  startRoutine("UIEffectToneLevel", UIEffectToneLevel(BeatAmount));
}

void SynchronizeUiEffectToneMode::OnUpdate() {
  sync::frameStep("Tone synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, RestAmount);
  });
}

engine::Routine SynchronizeUiEffectToneMode::UIEffectToneLevel(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
