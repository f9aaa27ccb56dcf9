// The preview state: the second process-wide component. It tells which kind of composition is
// shown, carries the song source and the export details across scenes, and shows toasts. Like
// the export state, the first instance survives every scene load and a later one removes itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class AudioClipAsset;
class Object;
class TemplateObject;
}  // namespace engine

namespace orvel {

// One text overlay as the editor stores it for the export: the template it was made from, its
// holder's local placement and rect size (canvas units), its string and font size.
struct TextExportData {
  std::shared_ptr<engine::TemplateObject> textObject;
  engine::Vec2 textPosition;
  engine::Quat Rotation;
  engine::Vec3 localScale{1, 1, 1};
  engine::Vec2 textSize;
  std::string _TextString;
  int _TextSize = 0;
};

// One sticker as stored for the export: its template and its holder's local placement.
struct StickerExportData {
  std::shared_ptr<engine::TemplateObject> StickerObject;
  engine::Vec2 Sticker_Position;
  engine::Quat Sticker_Rotation;
  engine::Vec3 Sticker_localScale{1, 1, 1};
};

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
  // Written by the text and sticker editors when the user exports, read by the export scene.
  std::vector<TextExportData> textData;
  std::vector<StickerExportData> StickerData;

  void awake() override;
  void onDestroy() override;
  // Keeps the text in toastString and asks the host to show it as a short toast (host call
  // `showToast`); it is also logged, so a host that shows nothing still leaves a trace.
  void showToastOnUiThread(const std::string& text);
  static void reflect(engine::TypeBuilder<ShowToast>& t);

 private:
  ResetStep resetStep_;
};

}  // namespace orvel
