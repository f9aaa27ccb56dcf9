/*
 * Raises or lowers a UI image's fillAmount to BeatAmount on a beat and lets it ease to RestAmount
 * afterwards. OnBeat replaces the running routine, and OnUpdate eases only once m_isBeat is clear.
 */
#include "orvel/audio/SynchronizeImageFill.h"

#include "engine/render/UiImage.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

namespace {
struct Property {
  float get(SoundSyncer& s) const { return sync::need<engine::UiImage>(s, "UI image").fillAmount; }
  void set(SoundSyncer& s, float v) const {
    sync::need<engine::UiImage>(s, "UI image").fillAmount = v;
  }
};
}  // namespace

void SynchronizeImageFill::reflect(engine::TypeBuilder<SynchronizeImageFill>& t) {
  t.field("BeatAmount", &SynchronizeImageFill::BeatAmount)
      .field("RestAmount", &SynchronizeImageFill::RestAmount)
      .field("_IsAffectedToUserSetting", &SynchronizeImageFill::_IsAffectedToUserSetting);
}

void SynchronizeImageFill::OnBeat() {
  SoundSyncer::OnBeat();
  stopRoutine("ImageFill");
  // BeatAmount is copied into the routine's target here, so a value changed during a beat takes
  // effect from the next one.
  startRoutine("ImageFill", ImageFill(BeatAmount));
}

void SynchronizeImageFill::OnUpdate() {
  sync::frameStep("Image fill synchronizer failed", [&] {
    SoundSyncer::OnUpdate();
    if (m_isBeat) return;
    sync::easeToRest(*this, Property{}, RestAmount);
  });
}

engine::Routine SynchronizeImageFill::ImageFill(float target) {
  return sync::moveToTarget(this, Property{}, target);
}

}  // namespace orvel
