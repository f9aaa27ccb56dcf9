// The base of every audio-reactive component: each frame it compares the shared spectrum value
// with its own threshold and raises a beat on a crossing in either direction, at most once per
// `timeStep` seconds. Derived synchronizers move one property to a beat value on a beat and ease
// it back to a rest value between beats.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace orvel {

class SoundSyncer : public engine::Component {
 public:
  float Beats = 10;           // threshold
  float timeStep = 0.005f;    // seconds that must pass between beats
  float timeToBeat = 0.025f;  // seconds to move to the beat value
  float restSmoothTime = 7;   // per second, the ease back to rest
  float m_previousAudioValue = 0;
  float m_audioValue = 0;
  float m_timer = 0;      // seconds since the last beat, scaled time
  bool m_isBeat = false;  // a beat routine is playing; its end clears it

  virtual void OnBeat();
  virtual void OnUpdate();
  virtual void OnStart() {}

  void start() override { OnStart(); }
  void update() override { OnUpdate(); }
  static void reflect(engine::TypeBuilder<SoundSyncer>& t);

  // Scaled seconds of the current frame (0 outside a world).
  float frameTime() const;
};

}  // namespace orvel
