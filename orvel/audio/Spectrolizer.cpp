/*
 * Publishes the music's level: each frame an analyser reads its audio source's spectrum,
 * multiplies the first bin by a gain and stores the product in one value that the synchronizers
 * read. With autoGain the factor comes from a worker's measurement, kept in a table by clip and
 * started on demand; until it is done the fixed speed applies. AddInSpectrolizer puts the analyser
 * on its own object, and switchSpectrumAnalysis turns such pairs off and on.
 */
#include "orvel/audio/Spectrolizer.h"

#include <span>
#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/media/AudioSource.h"
#include "engine/scene/Register.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/WorkerOperation.h"
#include "engine/scene/World.h"
#include "orvel/audio/ImageFill.h"
#include "orvel/audio/SpectrumGain.h"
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

class GainMeasurement : public engine::WorkerOperation {
 public:
  std::optional<float> gain;  // written by the worker, read once published
};

// One measurement per clip still alive: the preview's and the export's players share the clip of
// a song, so the export starts with the gain the preview had, measured once.
struct Measured {
  // Weak, so that an entry does not keep a song's samples in memory after its last player lets go.
  std::weak_ptr<const engine::AudioClip> clip;
  std::shared_ptr<GainMeasurement> op;
};
std::vector<Measured> gMeasured;

// Expired entries are erased before the search, since one would lock to null and match a null
// clip. The returned pointer leads into the vector, so it must not be used after another lookup or
// measureGain, which may move or erase entries.
Measured* findMeasurement(const engine::AudioClip* clip) {
  std::erase_if(gMeasured, [](const Measured& m) { return m.clip.expired(); });
  for (Measured& m : gMeasured)
    if (m.clip.lock().get() == clip) return &m;
  return nullptr;
}
}  // namespace

float Spectrolizer::spectrumValue() { return gSpectrumValue; }
void Spectrolizer::setSpectrumValue(float v) { gSpectrumValue = v; }

void Spectrolizer::reflect(engine::TypeBuilder<Spectrolizer>& t) {
  t.field("speed", &Spectrolizer::speed).field("autoGain", &Spectrolizer::autoGain);
}

// Returns an operation even without an asset: an empty clip stands in, and the measurement then
// ends with no gain.
std::shared_ptr<engine::WorkerOperation> Spectrolizer::measureGain(
    const std::shared_ptr<engine::AudioClipAsset>& asset, double start, double end) {
  auto op = std::make_shared<GainMeasurement>();
  engine::AudioClipPtr clip = asset ? asset->clip() : nullptr;
  if (!clip) clip = engine::AudioClip::empty("no song");
  // A repeated measurement swaps the operation in the existing entry. An earlier worker still
  // writes to its own operation, so a late result cannot overwrite the new one.
  if (Measured* m = findMeasurement(clip.get()))
    m->op = op;
  else
    gMeasured.push_back({clip, op});
  // The lambda shares ownership of the clip, so the samples stay alive while the worker reads
  // them. It has only a raw pointer to the operation and so relies on run keeping that alive until
  // the work ends.
  engine::WorkerOperation::run(op, [raw = op.get(), clip, start, end] {
    raw->gain = automaticSpectrumGain(*clip, start, end);
  });
  return op;
}

std::optional<float> Spectrolizer::measuredGain(const engine::AudioClip* clip) {
  Measured* m = findMeasurement(clip);
  // The done test must come before reading the gain, which the worker may still be writing.
  if (!m || !m->op->isDone()) return std::nullopt;
  return m->op->gain;
}

// Falls back to speed at each stage: automatic gain off, no player or song, measurement still
// running, silent song. It is called every frame, so it starts a measurement at most when the clip
// has none and does not wait for it.
float Spectrolizer::gain() {
  if (!autoGain) return speed;
  auto* player = getComponent<engine::AudioSource>();
  const std::shared_ptr<engine::AudioClipAsset>& asset = player ? player->clip : nullptr;
  if (!asset || asset->empty()) return speed;
  Measured* m = findMeasurement(asset->clip().get());
  if (!m) {
    measureGain(asset, 0, asset->lengthSeconds());
    // Looked up again because measureGain adds the entry to the table and returns only the
    // operation.
    m = findMeasurement(asset->clip().get());
  }
  if (!m || !m->op->isDone()) return speed;
  // Compares operations, not clips: each finished measurement is logged once instead of every
  // frame, and measuring the same clip again is logged anew.
  if (m->op != announced_) {
    announced_ = m->op;
    if (m->op->gain)
      engine::log::info(engine::cat("Spectrum gain ", *m->op->gain, " for '", asset->name(), "'"));
    else
      engine::log::info(engine::cat("Spectrum gain: '", asset->name(),
                                    "' is silent, the fixed gain ", speed, " stays"));
  }
  return m->op->gain.value_or(speed);
}

void Spectrolizer::start() { m_audioSpectrum.assign(engine::AudioSource::kSpectrumBins, 0.0f); }

void Spectrolizer::update() {
  auto* player = getComponent<engine::AudioSource>();
  // The span below has a fixed extent, so the buffer must hold exactly that many bins; before
  // start has run it is empty and the frame is skipped.
  if (!player || m_audioSpectrum.size() != engine::AudioSource::kSpectrumBins) return;
  player->spectrum(std::span<float, engine::AudioSource::kSpectrumBins>(
      m_audioSpectrum.data(), engine::AudioSource::kSpectrumBins));
  // A lowest bin of 0.3 with a gain of 50 publishes 15, which is above the default beat threshold
  // of 10.
  setSpectrumValue(m_audioSpectrum[0] * gain());
}

void AddInSpectrolizer::reflect(engine::TypeBuilder<AddInSpectrolizer>& t) {
  t.field("speed", &AddInSpectrolizer::speed).field("autoGain", &AddInSpectrolizer::autoGain);
}

// Made when the player's object comes up, not at the adder's first start: a template load in the
// same frame as the scene's first one switches the analysis on and must find it.
void AddInSpectrolizer::awake() { ensureAnalyser(); }

// A second chance if the analyser has gone since awake; otherwise ensureAnalyser finds it and
// returns.
void AddInSpectrolizer::start() { ensureAnalyser(); }

// An analyser already on the object keeps its own speed and autoGain; the adder's values go only
// to one created here.
void AddInSpectrolizer::ensureAnalyser() {
  if (object().getComponent<Spectrolizer>()) return;
  auto* analyser = object().addComponent<Spectrolizer>();
  analyser->speed = speed;
  analyser->autoGain = autoGain;
}

void switchSpectrumAnalysis(engine::Object* from, engine::Object* to, const char* failureText) {
  engine::guarded(failureText, [&] {
    auto need = [](engine::Component* c, const char* what) {
      if (!c) throw std::runtime_error(std::string(what) + " is missing");
      return c;
    };
    // The old player is switched off first, so two analysers do not both write the shared value.
    // Either side may be null, which skips that half.
    if (from) {
      need(from->getComponent<AddInSpectrolizer>(), "the other player's spectrum adder")
          ->setEnabled(false);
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
  // The synchronizers name SoundSyncer as their base in the second argument; types that derive
  // directly from Component, such as ImageFill, pass only themselves.
  engine::registerComponent<SynchronizeParticle, SoundSyncer>("SynchronizeParticle");
  engine::registerComponent<SynchronizeColor, SoundSyncer>("SynchronizeColor");
  engine::registerComponent<SynchronizeFlare, SoundSyncer>("SynchronizeFlare");
  engine::registerComponent<SynchronizeImageFill, SoundSyncer>("SynchronizeImageFill");
  engine::registerComponent<SynchronizeLight, SoundSyncer>("SynchronizeLight");
  engine::registerComponent<SynchronizeParticleNoice, SoundSyncer>("SynchronizeParticleNoice");
  engine::registerComponent<SynchronizeParticleSize, SoundSyncer>("SynchronizeParticleSize");
  engine::registerComponent<SynchronizeParticleSpwamedSize, SoundSyncer>(
      "SynchronizeParticleSpwamedSize");
  engine::registerComponent<SynchronizePosition, SoundSyncer>("SynchronizePosition");
  engine::registerComponent<SynchronizeRotation, SoundSyncer>("SynchronizeRotation");
  engine::registerComponent<SynchronizeScale, SoundSyncer>("SynchronizeScale");
  engine::registerComponent<SynchronizeUiEffectToneMode, SoundSyncer>(
      "SynchronizeUiEffectToneMode");
  engine::registerComponent<SynchronizeUIGradient, SoundSyncer>("SynchronizeUIGradient");
  engine::registerComponent<SynchronizeVibration, SoundSyncer>("SynchronizeVibration");
  engine::registerComponent<ImageFill>("ImageFill");
}

}  // namespace orvel
