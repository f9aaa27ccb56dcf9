#include "orvel/audio/SynchronizeUiEffectToneMode.h"

namespace orvel {

void SynchronizeUiEffectToneMode::reflect(engine::TypeBuilder<SynchronizeUiEffectToneMode>& t) {
  t.field("BeatAmount", &SynchronizeUiEffectToneMode::BeatAmount)
      .field("RestAmount", &SynchronizeUiEffectToneMode::RestAmount)
      .field("_IsAffectedToUserSetting", &SynchronizeUiEffectToneMode::_IsAffectedToUserSetting);
}

void SynchronizeUiEffectToneMode::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeUiEffectToneMode::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeUiEffectToneMode::UIEffectToneLevel(float /*target*/) { co_return; }

}  // namespace orvel
