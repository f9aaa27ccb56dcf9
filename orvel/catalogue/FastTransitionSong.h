// The fast-transition song: a clip played from its start time and started over each time its
// time counter reaches the end time, for as long as the composition shows. Shared by the preview
// and the export so that both loop on the same frames.
#pragma once

#include <memory>

#include "orvel/core/CutTimer.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
}  // namespace engine

namespace Lumo::FastTransition {

class FastTransitionSong {
 public:
  // Plays `player` from `start`; the loop is [start, end) in seconds of the song.
  void play(engine::AudioSource* player, float start, float end);
  // One frame of `dt` seconds (0 while paused); starts the player over once the counter has
  // reached the end. Returns the counter, seconds on the song's clock.
  float advance(engine::AudioSource* player, double dt);
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }

 private:
  orvel::CutTimer loop_;
  float start_ = 0, end_ = 0;
  bool playing_ = false;
};

}  // namespace Lumo::FastTransition
