#include "orvel/audio/Spectrolizer.h"

#include <span>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"
#include "orvel/audio/ImageFill.h"
#include "orvel/audio/SynchronizeColor.h"
#include "orvel/audio/SynchronizeFlare.h"
#include "orvel/audio/SynchronizeImageFill.h"
#include "orvel/audio/SynchronizeLight.h"
#include "orvel/audio/SynchronizeParticle.h"
#include "orvel/audio/SynchronizeParticleNoice.h"
#include "orvel/audio/SynchronizeParticleSize.h"
#include "orvel/audio/SynchronizeParticleSpwamedSize.h"
#include "orvel/audio/SynchronizePosition.h"
#include "orvel/audio/SynchronizeRotation.h"
#include "orvel/audio/SynchronizeScale.h"
#include "orvel/audio/SynchronizeUIGradient.h"
#include "orvel/audio/SynchronizeUiEffectToneMode.h"
#include "orvel/audio/SynchronizeVibration.h"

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

// Made when the player's object comes up, not at the adder's first start: a template load in the
// same frame as the scene's first one switches the analysis on and must find it.
void AddInSpectrolizer::awake() { ensureAnalyser(); }

void AddInSpectrolizer::start() { ensureAnalyser(); }

void AddInSpectrolizer::ensureAnalyser() {
  if (object().getComponent<Spectrolizer>()) return;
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

void registerAudioTypes() {
  engine::registerComponent<Spectrolizer>("Spectrolizer");
  engine::registerComponent<AddInSpectrolizer>("AddInSpectrolizer");
  engine::registerComponent<SoundSyncer>("SoundSyncer");
  engine::registerComponent<SynchronizeParticle, SoundSyncer>("SynchronizeParticle");
  engine::registerComponent<SynchronizeColor, SoundSyncer>("SynchronizeColor");
  engine::registerComponent<SynchronizeFlare, SoundSyncer>("SynchronizeFlare");
  engine::registerComponent<SynchronizeImageFill, SoundSyncer>("SynchronizeImageFill");
  engine::registerComponent<SynchronizeLight, SoundSyncer>("SynchronizeLight");
  engine::registerComponent<SynchronizeParticleNoice, SoundSyncer>("SynchronizeParticleNoice");
  engine::registerComponent<SynchronizeParticleSize, SoundSyncer>("SynchronizeParticleSize");
  engine::registerComponent<SynchronizeParticleSpwamedSize, SoundSyncer>("SynchronizeParticleSpwamedSize");
  engine::registerComponent<SynchronizePosition, SoundSyncer>("SynchronizePosition");
  engine::registerComponent<SynchronizeRotation, SoundSyncer>("SynchronizeRotation");
  engine::registerComponent<SynchronizeScale, SoundSyncer>("SynchronizeScale");
  engine::registerComponent<SynchronizeUiEffectToneMode, SoundSyncer>("SynchronizeUiEffectToneMode");
  engine::registerComponent<SynchronizeUIGradient, SoundSyncer>("SynchronizeUIGradient");
  engine::registerComponent<SynchronizeVibration, SoundSyncer>("SynchronizeVibration");
  engine::registerComponent<ImageFill>("ImageFill");
}

}  // namespace orvel
