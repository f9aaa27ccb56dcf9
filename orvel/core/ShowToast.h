// The preview state: the second process-wide component. It tells which kind of composition is
// shown, carries the song source and the export details across scenes, and shows toasts. Like
// the export state, the first instance survives every scene load and a later one removes itself.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Ref.h"

namespace engine {
class AudioClipAsset;
class Object;
class TemplateObject;
}  // namespace engine

namespace orvel {

class ShowToast : public engine::Component {
 public:
  static ShowToast* instance;

  bool isPhotoSlideshow = false, isDripSlideshow = false;
  std::string SDCardorDefalt = "0";  // "1": the song is a device file; "0": the built-in song
  std::string AudioPath;
  float AudiostartTime = 0, AudioendTime = 0;
  bool isGotoPlayer = false;
  bool isFirstTimeLaunch = true;
  int videoSizeNumber = 0;
  std::shared_ptr<engine::TemplateObject> SpamMovieTheme;
  engine::Ref<engine::Object> showPreview;
  std::string videoDir = "Lumo", videoOutputPath, userFileName;
  int currentSelectedSticker = 0;
  std::string textJsonString;
  int _SizeFlag = 0;
  int androidVertion = 0;
  // Slideshow and export values.
  bool isImageSelect = false;
  int SelectCardNo = 0;
  std::shared_ptr<engine::AudioClipAsset> FinalAudioClip;
  std::string MovieAudioPath;
  int VideoMinutes = 0, VideoSeconds = 0;
  int totalThemeTime = 0;  // whole seconds
  std::string toastString;

  void awake() override;
  void onDestroy() override;
  // Keeps the text in toastString and asks the host to show it as a short toast (host call
  // `showToast`); it is also logged, so a host that shows nothing still leaves a trace.
  void showToastOnUiThread(const std::string& text);
  static void reflect(engine::TypeBuilder<ShowToast>& t);
};

}  // namespace orvel
