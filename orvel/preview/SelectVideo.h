// The background video: loads the user's clip from the device, plays its chosen range behind
// the template, lays it out in one of three scale modes (fit, fill, stretch) and works out the
// range of the host's zoom slider in fit mode. Its sizes and mode go into the export state, so
// the export scene shows the video as the preview did.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"
#include "orvel/media/VideoSizing.h"

namespace engine {
class Object;
class UiRawImage;
class VideoSurface;
}  // namespace engine

namespace orvel {

class SelectVideo : public engine::Component {
 public:
  static SelectVideo* instance;

  engine::Ref<engine::Object> VideoRenderer;  // holder of the pictures, shown with a video
  // The fit-, fill- and stretch-mode pictures, and the backdrop behind the fitted one.
  engine::Ref<engine::UiRawImage> _SetOriginal, _SetFitTOScale, _SetStretch, VideoRendererBack;
  engine::Ref<engine::Object> _VideoDisplay;
  engine::Ref<engine::Object> MediaPlayer;  // template of the player object, one per video
  engine::Ref<engine::Object> LastMediaPlayer;
  bool _VideoNewData = false;
  bool _isSoundPlayable = false;
  float _VideoWidth = 0, _VideoHeight = 0;  // displayed pixels of the video
  float _RendererWith = 0, _RendererHeight = 0;
  bool isPlayStart = false;  // a replay starts playback without the one-frame wait

  // Longest range of a clip the preview and export play, seconds.
  static constexpr double kMaxRangeSeconds = 600;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void LoadVideoToLyrics(std::string descriptor);  // "path?startMs?endMs"
  void ClearVideo(std::string ignored);
  void FitToScreen(std::string ignored);
  void Fill(std::string ignored);
  void Stretch(std::string ignored);

  // From the template loader (a record with IsVideo "1"), not playing at once.
  void LoadVideoProcess(std::string VideoData, bool isSoundPlayable);
  // From the controller once the first picture is there.
  void WaitForPrepareVideo();
  // From the controller: the file cannot be played. The load ends with the reason told to the
  // host (LoadFailed) instead of a loading panel shown for ever.
  void VideoFailed(const std::string& why);
  // The mode stored in the export state, applied to the pictures.
  void applyStoredMode();
  // How long the composition over the selected video runs and records, seconds: its range, or a
  // chosen song's cut when that ends first.
  static float recordedSeconds();

  static void reflect(engine::TypeBuilder<SelectVideo>& t);

 private:
  void LoadVideo(const std::string& path);
  engine::Routine prepareRoutine();
  void DelayVideoPlay();
  // W, H of the texture the backdrop shows; false before the first picture.
  bool textureSize(float& W, float& H) const;
  void applyMode(VideoScaleMode mode);
  void endLoad(bool ok);
  bool checkRange();
  ResetStep resetStep_;
};

}  // namespace orvel
