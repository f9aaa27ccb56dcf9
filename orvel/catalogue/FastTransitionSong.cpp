#include "orvel/catalogue/FastTransitionSong.h"

#include "engine/media/AudioSource.h"
#include "engine/scene/Object.h"

namespace Lumo::FastTransition {

void FastTransitionSong::play(engine::AudioSource* player, float start, float end) {
  start_ = start;
  end_ = end;
  if (player) {
    player->stop();
    player->object().setActive(true);
    player->setTime(start);
    player->setMute(false);
    player->play();
  }
  loop_.start(static_cast<double>(end) - start);
  playing_ = true;
}

float FastTransitionSong::advance(engine::AudioSource* player, double dt) {
  if (!playing_) return start_;
  loop_.advance(dt);
  // A loop of no length would start over every frame: the song then plays through once.
  if (loop_.length() > 0 && loop_.done()) play(player, start_, end_);
  return static_cast<float>(start_ + loop_.elapsed());
}

}  // namespace Lumo::FastTransition
