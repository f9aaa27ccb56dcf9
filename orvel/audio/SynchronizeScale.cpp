#include "orvel/audio/SynchronizeScale.h"

namespace orvel {

void SynchronizeScale::reflect(engine::TypeBuilder<SynchronizeScale>& t) {
  t.field("_ScaleOnAxis", &SynchronizeScale::_ScaleOnAxis)
      .field("beatScale", &SynchronizeScale::beatScale)
      .field("restScale", &SynchronizeScale::restScale)
      .field("_IsAffectedToUserSetting", &SynchronizeScale::_IsAffectedToUserSetting);
}

void SynchronizeScale::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeScale::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeScale::MoveToScale(engine::Vec3 /*target*/) { co_return; }

}  // namespace orvel
