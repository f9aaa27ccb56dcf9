/*
 * Turns the shared spectrum value into beats: each update keeps the previous reading, takes a new
 * one and calls OnBeat when the two lie on opposite sides of the threshold. OnBeat alone resets
 * the timer that spaces the beats, so an override has to call this one or reset it itself.
 */
#include "orvel/audio/SoundSyncer.h"

#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/audio/Spectrolizer.h"

namespace orvel {

void SoundSyncer::reflect(engine::TypeBuilder<SoundSyncer>& t) {
  t.field("Beats", &SoundSyncer::Beats)
      .field("timeStep", &SoundSyncer::timeStep)
      .field("timeToBeat", &SoundSyncer::timeToBeat)
      .field("restSmoothTime", &SoundSyncer::restSmoothTime);
}

void SoundSyncer::OnBeat() {
  m_timer = 0;
  m_isBeat = true;
}

void SoundSyncer::OnUpdate() {
  const float prev = m_audioValue;
  m_previousAudioValue = prev;
  const float cur = Spectrolizer::spectrumValue();
  m_audioValue = cur;
  // With a threshold of 10, going from 12 to 8 is a falling beat and from 8 to 12 a rising one;
  // exactly 10 counts as below.
  if (prev > Beats && cur <= Beats && m_timer > timeStep) {
    OnBeat();
  } else if (m_previousAudioValue <= Beats && cur > Beats && m_timer > timeStep) {
    OnBeat();
  }
  // Added after the test, so a beat's own frame already counts towards the next gap.
  m_timer += frameTime();
}

float SoundSyncer::frameTime() const {
  const engine::World* w = world();
  return w ? static_cast<float>(w->clock().deltaTime()) : 0.0f;
}

}  // namespace orvel
