// The music's pulse: an analyser on the playing song player publishes one value per frame (the
// lowest spectrum bin times a gain) in a slot the whole program shares, and every audio-reactive
// component compares that value with its own threshold to raise beats.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/audio/SoundSyncer.h"

namespace engine {
class AudioClip;
class AudioClipAsset;
class Object;
class WorkerOperation;
}  // namespace engine

namespace orvel {

class Spectrolizer : public engine::Component {
 public:
  std::vector<float> m_audioSpectrum;  // 128 bins, allocated at the first start
  float speed = 0;                     // gain on the lowest bin
  // On: the gain is the automatic gain measured for the song its player plays (SpectrumGain.h),
  // and `speed` only until that measurement is in or when the song is silent.
  bool autoGain = false;

  // The shared value: written by the enabled analyser once per frame, read by every
  // synchronizer; 0 at start and kept while no analyser runs.
  static float spectrumValue();
  static void setSpectrumValue(float v);

  // Measures the automatic gain of `clip` played from `start` to `end` seconds, on a worker;
  // every analyser with autoGain whose player plays this clip takes the result once it is in
  // (in a headless run always on the next frame, so runs repeat). A second measurement of the
  // same clip replaces the first. An analyser that finds its player's clip unmeasured measures
  // the whole clip (the cut of the built-in song). Main thread.
  static std::shared_ptr<engine::WorkerOperation> measureGain(
      const std::shared_ptr<engine::AudioClipAsset>& clip, double start, double end);
  // The measured gain of `clip`: none while the measurement runs, for an unmeasured clip and for
  // a silent cut.
  static std::optional<float> measuredGain(const engine::AudioClip* clip);

  // What this analyser multiplies bin 0 by on this frame.
  float gain();

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<Spectrolizer>& t);

 private:
  std::shared_ptr<engine::WorkerOperation> announced_;  // the measurement last logged
};

// Placed on each song player: creates the analyser there, with its gain, as soon as the player's
// object is up.
class AddInSpectrolizer : public engine::Component {
 public:
  // The gain of the sample songs and typical music (docs/decisions.md): their kicks cross the
  // default threshold of 10 and the rest of the beat stays below it.
  float speed = 50;
  // Handed to the analyser: measure each song and set the gain from its bass (Spectrolizer).
  bool autoGain = false;
  void awake() override;
  void start() override;
  static void reflect(engine::TypeBuilder<AddInSpectrolizer>& t);

 private:
  void ensureAnalyser();
};

// Moves the analysis to `to`'s song player: disables the adder and the analyser on `from`, then
// enables both on `to`. A missing component (the analyser not created yet) logs
// `failureText` with the reason and skips the remaining switches.
void switchSpectrumAnalysis(engine::Object* from, engine::Object* to, const char* failureText);

// Registers the analyser, its adder, the synchronizers and ImageFill.
void registerAudioTypes();

}  // namespace orvel
