// The video controller: owns the background video's player (a VideoSource) for the scene it is
// in, opens files, plays, pauses and seeks it to the chosen range, decides whose sound is heard,
// and turns the player's events into calls back to the background video component (preview) or
// the export assembler (export scene).
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/video/VideoEvent.h"

namespace engine {
class VideoSource;
}

namespace orvel {

class VCR : public engine::Component {
 public:
  static VCR* instance;

  // Both point at the current player (the preview makes one per video).
  engine::Ref<engine::VideoSource> _mediaPlayer, _loadingPlayer;
  std::string path;
  float videoStartTime = 0, videoEndTime = 0;  // milliseconds
  bool _AutoStartToggle = false;

  void awake() override;
  void onDestroy() override;

  // Opens `vidPath` on the current player (relative paths made absolute); an empty path closes
  // the player instead.
  void getvideopath(std::string vidPath);
  void OnPlayButton();
  void OnPauseButton();
  // In the preview the video's own sound is heard unless the user chose a song; anywhere else
  // the player is muted (the export takes the sound from its own players).
  void OnMuteChange();
  // Back to the range's start and playing, while a video is selected.
  void OnVideoSeekSlider();
  void OnVideoEvent(engine::VideoSource& player, engine::VideoEventType event,
                    const std::string& error);

  static void reflect(engine::TypeBuilder<VCR>& t);

 private:
  void removeListeners();
  engine::Ref<engine::VideoSource> listened_[2];
  int handlers_[2] = {0, 0};
};

}  // namespace orvel
