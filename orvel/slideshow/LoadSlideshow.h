// The slideshow loader: the user's photos read one after another, a theme opened from its bundle
// file and kept so that it can start over (replay, text edit, song change, export), the variant
// and black-and-white switches of grid themes, the slideshow's sound buttons and its loading
// state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class AudioClipAsset;
class Object;
class Sprite;
}  // namespace engine

namespace orvel {

class LoadSlideshow : public engine::Component {
 public:
  static LoadSlideshow* instance;

  std::vector<std::string> themeVal;                 // the last theme descriptor, split at '?'
  engine::Ref<engine::Component> _ImageLoadingText;  // UI text: " 03/12"
  engine::Ref<engine::Object> ImageLoadingMessage;
  bool isImageLoding = false;  // a photo set was requested since start; never cleared
  int ImageCounter = 0;
  bool ISLoadingTemplate = false;
  bool AllImageLoadingDone = false;
  int TotalNoOfImagePath = 0;
  std::shared_ptr<engine::AudioClipAsset> tempaudio;
  bool ChnageSound = false;
  bool isImageReselect = false;
  // Drip originals: shared like the photo set, the export scene's theme shows them too.
  static std::vector<std::string> DripSplitPath;
  static std::vector<std::shared_ptr<engine::Sprite>> DripSpriteImage;

  void awake() override;
  void start() override;
  void onDestroy() override;

  // Host messages.
  void ChangeImages(std::string paths);
  void reselectImage(std::string paths);
  void LoadThemeFromStorage(std::string descriptor);
  void changeThemeOriantaionAndColor(std::string variant);
  void ParticleSoundApplyPhotoStory(std::string ignored);
  void GridOrSlideshow(std::string kind);
  void soundButtonManage(std::string on);
  void GridsoundButtonManage(std::string on);
  void LoadslideshowChnageImg(std::string ignored);
  void DripSetPath(std::string paths);
  // Controls.
  void BlackToWhite();
  void ResetSoundClick();

  // Rebuilds the theme from the kept template object; the argument is ignored.
  void ThemeLoad(std::string ignored);
  void loaderEnable();
  void LoaderDisable();
  void updateList();
  void DripTextureLoad();

  // The progress text for `done` of `total` photos: " 03/12".
  static std::string progressText(int done, int total);

  static void reflect(engine::TypeBuilder<LoadSlideshow>& t);

 private:
  void startPhotoRequest(const std::string& paths);
  engine::Routine photoRoutine(std::string path);
  engine::Routine prepareRoutine();
  engine::Routine loadRoutine();
  engine::Routine ownImagesRoutine();
  engine::Routine dripRoutine(std::vector<std::string> paths);
  void showProgress(const std::string& text);
  void moveAnalysisToSlideshow();
  ResetStep resetStep_;
};

}  // namespace orvel
