// The preview's settings component: the rules that pause, end and replay a preview, the controls
// that lead into the export, and the values other preview components read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Ref.h"

namespace engine {
class Bundle;
class Object;
class Sprite;
}  // namespace engine

namespace orvel {

class SettingController : public engine::Component {
 public:
  static SettingController* instance;

  engine::Ref<engine::Object> _CurrentParticle;
  std::shared_ptr<engine::Bundle> _CurrentLoadedAssetBundle;
  engine::Ref<engine::Object> _CurrentTheme, _CurrentMultipleTransaction;
  engine::Ref<engine::Object> _MyLoadingPanel;
  // The main replay button and the two shown and hidden with it.
  engine::Ref<engine::Object> ReplayButton_MainPreview, ReplayButton_Second, ReplayButton_Third;
  engine::Ref<engine::Component> Beats, Simmulation;  // sliders
  engine::Ref<engine::Object> _SettingButton, _BackButton, _FavouriteButton, VideoStory, FullScreenView,
      videoTimeBarSlider, Inrto_Favorite_Particles, _LayerButton, _VideoPositionBtnParent;
  // Reset buttons of the three theme kinds, their default and reset looks, and the intro
  // indicators (a default-image and a user-image object per kind) with their labels.
  engine::Ref<engine::Object> ResetTransitionButton, ResetPhotoStoryButton, ResetDripButton;
  std::shared_ptr<engine::Sprite> _DefautparticleSprite, _Defautphoto_storySprite, _DefautdripSprite;
  std::shared_ptr<engine::Sprite> _resetparticleSprite, _resetphoto_storySprite, _resetdripSprite;
  engine::Ref<engine::Object> Intro_Particle_DefaultImage, Intro_Particle_UserImage, Intro_PhotoStory_DefaultImage,
      Intro_PhotoStory_UserImage, Intro_Drip_DefaultImage, Intro_Drip_UserImage;
  engine::Ref<engine::Component> Intro_Particle_Text, Intro_PhotoStory_Text, Intro_Drip_Text;  // UI texts
  engine::Ref<engine::Object> Intro_Sound;
  float MaxZoom = 0, MinZoom = 0;
  bool ZoomDependencyOnWidth = true;
  float RawImageWidth = 0, RawImageHeight = 0, CurrentValue = 0;
  bool isThemeComplate = false;
  bool _IsPaused = false;
  bool BackToMain = false;
  std::string Themetype = "particle";

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void OnReplayClick();
  // The pause toggle; `replayButton` is the button shown while paused.
  void pauseToggle(engine::Object* replayButton);
  void currentThemeType(std::string kind);
  void SaveVideo();
  void OnSelectQuality(std::string quality);
  void ChangeCanvas(std::string code);
  void NothingIsChanged(std::string ignored);
  void OnSettingButtonClick(std::string ignored);
  void ShowTextPanel(std::string ignored);
  void OnBackClick();
  void checkAndroidVersion(std::string version);
  void showReplayButtons(bool on);

  static void reflect(engine::TypeBuilder<SettingController>& t);
};

}  // namespace orvel
