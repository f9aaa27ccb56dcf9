/*
 * Switches the song player, SelectMusic's isSoundPlaying and the seek bar's time counting off and
 * on together, skipping whichever of them does not exist.
 */
#include "orvel/editor/EditorPlayback.h"

#include "engine/media/AudioSource.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SelectMusic.h"

namespace sticker::EditText {

void pausePreviewForPanel() {
  if (engine::AudioSource* song = orvel::SelectMusic::songPlayer()) song->pause();
  if (auto* music = orvel::SelectMusic::instance) music->isSoundPlaying = false;
  if (auto* bar = orvel::SeekbarManager::instance) bar->startTimeCalculation = false;
}

void resumePreviewAfterPanel() {
  engine::AudioSource* song = orvel::SelectMusic::songPlayer();
  // A song that is already running is left alone, so resuming without an earlier pause does not
  // call play() again.
  if (song && song->clip && !song->isPlaying()) song->play();
  if (auto* music = orvel::SelectMusic::instance) music->isSoundPlaying = song != nullptr;
  if (auto* bar = orvel::SeekbarManager::instance) bar->startTimeCalculation = true;
}

}  // namespace sticker::EditText
