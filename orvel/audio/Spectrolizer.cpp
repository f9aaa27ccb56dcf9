#include "orvel/audio/Spectrolizer.h"

#include <span>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

namespace orvel {

namespace {
float gSpectrumValue = 0;
}

float Spectrolizer::spectrumValue() { return gSpectrumValue; }
void Spectrolizer::setSpectrumValue(float v) { gSpectrumValue = v; }

void Spectrolizer::reflect(engine::TypeBuilder<Spectrolizer>& t) { t.field("speed", &Spectrolizer::speed); }

void Spectrolizer::start() { m_audioSpectrum.assign(engine::AudioSource::kSpectrumBins, 0.0f); }

void Spectrolizer::update() {
  auto* player = getComponent<engine::AudioSource>();
  if (!player || m_audioSpectrum.size() != engine::AudioSource::kSpectrumBins) return;
  player->spectrum(std::span<float, engine::AudioSource::kSpectrumBins>(m_audioSpectrum.data(),
                                                                       engine::AudioSource::kSpectrumBins));
  setSpectrumValue(m_audioSpectrum[0] * speed);
}

void AddInSpectrolizer::reflect(engine::TypeBuilder<AddInSpectrolizer>& t) {
  t.field("speed", &AddInSpectrolizer::speed);
}

void AddInSpectrolizer::start() {
  auto* analyser = object().addComponent<Spectrolizer>();
  analyser->speed = speed;
}

void switchSpectrumAnalysis(engine::Object* from, engine::Object* to, const char* failureText) {
  engine::guarded(failureText, [&] {
    auto need = [](engine::Component* c, const char* what) {
      if (!c) throw std::runtime_error(std::string(what) + " is missing");
      return c;
    };
    if (from) {
      need(from->getComponent<AddInSpectrolizer>(), "the other player's spectrum adder")->setEnabled(false);
      need(from->getComponent<Spectrolizer>(), "the other player's analyser")->setEnabled(false);
    }
    if (to) {
      need(to->getComponent<AddInSpectrolizer>(), "the spectrum adder")->setEnabled(true);
      need(to->getComponent<Spectrolizer>(), "the analyser")->setEnabled(true);
    }
  });
}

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
  if (prev > Beats && cur <= Beats && m_timer > timeStep) {
    OnBeat();
  } else if (m_previousAudioValue <= Beats && cur > Beats && m_timer > timeStep) {
    OnBeat();
  }
  m_timer += static_cast<float>(world()->clock().deltaTime());
}

void registerAudioTypes() {
  engine::registerComponent<Spectrolizer>("Spectrolizer");
  engine::registerComponent<AddInSpectrolizer>("AddInSpectrolizer");
  engine::registerComponent<SoundSyncer>("SoundSyncer");
}

}  // namespace orvel
