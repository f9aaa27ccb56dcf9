// The song component: owns the template song player, loads a song from a device path with its
// cut, plays it from the cut start and ends the preview at the cut end, which it watches by frame
// time so that a paused preview also pauses the watch. Falls back to the built-in song.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDecoder.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
}  // namespace engine

namespace orvel {

class SelectMusic : public engine::Component {
 public:
  static SelectMusic* instance;

  std::shared_ptr<engine::AudioClipAsset> _myClip;
  std::shared_ptr<engine::AudioClipAsset> _myClipDefault;
  engine::Ref<engine::AudioSource> _AudioSource;
  bool isSoundPlaying = false;
  float CurrentSoundTime = 0;  // seconds inside the file, counted by frame time
  float _ClipLength = 0;       // seconds of the cut
  bool isSoundLoaded = false;

  void awake() override;
  void onEnable() override;
  void update() override;
  void onDestroy() override;

  // Host message: "path?start?end".
  void GetSelectedMusicPath(std::string song);
  // Throws std::invalid_argument, changing nothing, when start or end is not a decimal number.
  void LoadMySound(const std::string& song, bool playNow);
  void PlaySound();
  // The template song player, or null when there is no song component or player.
  static engine::AudioSource* songPlayer();

  static void reflect(engine::TypeBuilder<SelectMusic>& t);

 private:
  ResetStep resetStep_;
  engine::Routine loadRoutine(std::string path, bool playNow, engine::AudioRange keep);
  bool enabledOnce_ = false;
};

}  // namespace orvel
