#include "orvel/audio/SynchronizeUIGradient.h"

namespace orvel {

void SynchronizeUIGradient::reflect(engine::TypeBuilder<SynchronizeUIGradient>& t) {
  t.field("IsSynchronizeOffset", &SynchronizeUIGradient::IsSynchronizeOffset)
      .field("IsSynchronizeVerticleHorizontalOffset", &SynchronizeUIGradient::IsSynchronizeVerticleHorizontalOffset)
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

void SynchronizeUIGradient::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeUIGradient::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeUIGradient::UIGradientOffset(float /*target*/) { co_return; }

engine::Routine SynchronizeUIGradient::UIGradientVerticleAndHorizontalOffset(engine::Vec2 /*target*/) { co_return; }

engine::Routine SynchronizeUIGradient::UIGradientRotation(float /*target*/) { co_return; }

}  // namespace orvel
