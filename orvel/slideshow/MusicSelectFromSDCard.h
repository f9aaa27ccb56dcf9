// The slideshow song player's component: slideshow and drip themes play their own song through
// it, separate from the template song. The range it plays loops by frame time, not by the
// player's position, so a frozen preview (time scale 0) also freezes the loop.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
}  // namespace engine

namespace orvel {

class MusicSelectFromSDCard : public engine::Component {
 public:
  static MusicSelectFromSDCard* instance;

  engine::Ref<engine::AudioSource> MovieMusicSource;
  std::shared_ptr<engine::AudioClipAsset> MoviemusicClips;
  std::string moviemusicDir;
  bool isSoundPlaying = false;
  float CurrentSoundTime = 0;  // seconds played since the last (re)start, by frame time
  // Set once a slideshow song has loaded and never cleared: later theme loads do not wait.
  bool isSoundLoaded = false;

  void awake() override;
  void update() override;
  void onDestroy() override;

  // Host message: "path?start?end" (seconds).
  void GetSelectedMusicPath(std::string song);
  // Loads the song at the preview state's AudioPath; the theme load starts it.
  void LoadMovieMusic();
  // (Re)starts the song at the preview state's AudiostartTime.
  void PlayAudio();
  // Stops the player (pause buttons, text edits, the end of a preview).
  void stopPlayer();

  // The slideshow song player, or null when there is no such component or player.
  static engine::AudioSource* player();

  static void reflect(engine::TypeBuilder<MusicSelectFromSDCard>& t);

 private:
  engine::Routine loadRoutine(std::string path);
  engine::Routine changeRoutine(std::string path);
};

}  // namespace orvel
