// The music's pulse: an analyser on the playing song player publishes one value per frame (the
// lowest spectrum bin times a gain) in a slot the whole program shares, and every audio-reactive
// component compares that value with its own threshold to raise beats.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "orvel/audio/SoundSyncer.h"

namespace engine {
class Object;
}

namespace orvel {

class Spectrolizer : public engine::Component {
 public:
  std::vector<float> m_audioSpectrum;  // 128 bins, allocated at the first start
  float speed = 0;                     // gain on the lowest bin

  // The shared value: written by the enabled analyser once per frame, read by every
  // synchronizer; 0 at start and kept while no analyser runs.
  static float spectrumValue();
  static void setSpectrumValue(float v);

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<Spectrolizer>& t);
};

// Placed on each song player: creates the analyser there, with its gain, as soon as the player's
// object is up.
class AddInSpectrolizer : public engine::Component {
 public:
  // The gain of the sample songs and typical music (docs/decisions.md): their kicks cross the
  // default threshold of 10 and the rest of the beat stays below it.
  float speed = 50;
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
