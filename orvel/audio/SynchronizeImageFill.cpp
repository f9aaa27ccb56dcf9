#include "orvel/audio/SynchronizeImageFill.h"

namespace orvel {

void SynchronizeImageFill::reflect(engine::TypeBuilder<SynchronizeImageFill>& t) {
  t.field("BeatAmount", &SynchronizeImageFill::BeatAmount)
      .field("RestAmount", &SynchronizeImageFill::RestAmount)
      .field("_IsAffectedToUserSetting", &SynchronizeImageFill::_IsAffectedToUserSetting);
}

void SynchronizeImageFill::OnBeat() { SoundSyncer::OnBeat(); }

void SynchronizeImageFill::OnUpdate() { SoundSyncer::OnUpdate(); }

engine::Routine SynchronizeImageFill::ImageFill(float /*target*/) { co_return; }

}  // namespace orvel
