// The preview's settings component: the rules that pause, end and replay a preview, the controls
// that lead into the export, and the values other preview components read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Notice.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Bundle;
class Object;
class Sprite;
class UiImage;
class VideoSurface;
}  // namespace engine

namespace orvel {

class SettingController : public engine::Component {
 public:
  static SettingController* instance;
  // Raised with the platform version once checkAndroidVersion stored it.
  static Notice<int> androidVersionStored;

  engine::Ref<engine::Object> _CurrentParticle;
  std::shared_ptr<engine::Bundle> _CurrentLoadedAssetBundle;
  engine::Ref<engine::Object> _CurrentTheme, _CurrentMultipleTransaction;
  engine::Ref<engine::Object> _MyLoadingPanel;
  // The main replay button and the two shown and hidden with it.
  engine::Ref<engine::Object> ReplayButton_MainPreview, ReplayButton_Second, ReplayButton_Third;
  engine::Ref<engine::Component> Beats, Simmulation;  // sliders
  engine::Ref<engine::Object> _SettingButton, _BackButton, _FavouriteButton, VideoStory,
      FullScreenView, videoTimeBarSlider, Inrto_Favorite_Particles, _LayerButton,
      _VideoPositionBtnParent;
  // The beat and simulation sliders' panel, opened and closed by `_SettingButton`.
  engine::Ref<engine::Object> _BeatSettingsPanel;
  // The favourite button's image and its two looks: 0 not a favourite, 1 a favourite.
  engine::Ref<engine::UiImage> _FavTempButtonImage;
  std::vector<std::shared_ptr<engine::Sprite>> _FavTemplateSprite;
  // Layer controls: the overlay image, the button's two looks, the counter text and its holder,
  // the first-layer hint.
  engine::Ref<engine::UiImage> _LayerImage;
  std::vector<std::shared_ptr<engine::Sprite>> _LayerSprite;
  engine::Ref<engine::Component> _LayerCounter;
  engine::Ref<engine::Object> CounterParent, Inrto_Overlay;
  // The video fit buttons (the one shown names the mode now applied) and the surface that shows
  // the background video.
  engine::Ref<engine::Object> _FitToScreenbtn, _Fillbtn, _Stretchbtn;
  engine::Ref<engine::VideoSurface> _VideoSurface;
  // Frames of the picker items.
  std::shared_ptr<engine::Sprite> _UnSelectedThemeBorder, _SelectedThemeBorder;
  // Reset buttons of the three theme kinds, their default and reset looks, and the intro
  // indicators (a default-image and a user-image object per kind) with their labels.
  engine::Ref<engine::Object> ResetTransitionButton, ResetPhotoStoryButton, ResetDripButton;
  std::shared_ptr<engine::Sprite> _DefautparticleSprite, _Defautphoto_storySprite,
      _DefautdripSprite;
  std::shared_ptr<engine::Sprite> _resetparticleSprite, _resetphoto_storySprite, _resetdripSprite;
  engine::Ref<engine::Object> Intro_Particle_DefaultImage, Intro_Particle_UserImage,
      Intro_PhotoStory_DefaultImage, Intro_PhotoStory_UserImage, Intro_Drip_DefaultImage,
      Intro_Drip_UserImage;
  engine::Ref<engine::Component> Intro_Particle_Text, Intro_PhotoStory_Text,
      Intro_Drip_Text;  // UI texts
  engine::Ref<engine::Object> Intro_Sound;
  // Zoom range of the background video and the surface's base size (canvas units).
  float MaxZoom = 0, MinZoom = 0;
  bool ZoomDependencyOnWidth = true;  // the zoom value is the surface's width (else its height)
  float RawImageWidth = 0, RawImageHeight = 0, CurrentValue = 0;
  bool isThemeComplate = false;        // the preview reached its end and waits for a replay
  bool _IsPaused = false;              // the template song is not playing (set each frame)
  bool BackToMain = false;             // leaving for the host: the next reset clears more
  std::string Themetype = "particle";  // "particle", "photo_story" or "drip"

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Replays the composition from its start, whichever kind it is.
  void OnReplayClick();
  // The pause toggle; `replayButton` is the button shown while paused. Paused on a finished
  // preview, it replays instead.
  void pauseToggle(engine::Object* replayButton);
  void currentThemeType(std::string kind);
  void showReplayButtons(bool on);
  // The song player's pause and resume, with the cut watch that follows it.
  void pauseSong();
  void resumeSong();
  // The song is a file from the device rather than the built-in one.
  static bool songIsDeviceFile();
  static void startSeekBar(float seconds);

  // Host messages.
  void ChangeCanvas(std::string code);
  void OnSelectQuality(std::string quality);
  void NothingIsChanged(std::string ignored);
  void OnSettingButtonClick(std::string ignored);
  void ShowTextPanel(std::string ignored);
  void ChangefavouriteButtonSprite(std::string favourite);
  void VideoSizeChange(std::string value);
  void checkAndroidVersion(std::string version);

  // Buttons.
  void OnBackClick();
  void OnBackToMainMenu();
  void SaveVideo();
  void OpenFrame();
  void OpenStickers();
  void OnFavouriteClick();
  // The setting button: shows the beat settings panel, or hides it when shown.
  void ShowBeatSettings();
  void OnLayerButtonClicked();
  void FitToScreen();
  void Fill();
  void Stretch();
  void RefreshBeatsSlider();
  void RefreshSimulationSlider();
  void resetBeatAndSimulationSlider();

  static void reflect(engine::TypeBuilder<SettingController>& t);

 private:
  ResetStep resetStep_, backToMainStep_;
  void FinalExport();
};

}  // namespace orvel
