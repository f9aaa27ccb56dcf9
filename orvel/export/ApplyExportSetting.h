// The export scene's assembler: rebuilds the composition the preview stored in the export state
// (render targets, layer, particle, filter or transition with the user's photos, video, texts,
// stickers, song), starts the recording, shows its progress and stops it when the song ends.
//
// ApplyExportSetting.cpp holds the start-up and render targets, the recording, its countdown and
// progress, and leaving; ApplyExportSettingTemplates.cpp the song, particle, filter or transition
// and frame; ApplyExportSettingVideo.cpp the user video; ApplyExportSettingOverlays.cpp the texts,
// stickers and the video's placement.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/scene/Routine.h"
#include "orvel/core/CutTimer.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/Placement.h"

namespace engine {
class AudioClipAsset;
class AudioSource;
class Bundle;
class Camera;
class Object;
class RenderTexture;
class TemplateObject;
class UiImage;
class UiRawImage;
class UiText;
class VideoSource;
}  // namespace engine

namespace orvel {
class ExportController;
class MultipleImageManager;
class ParticleData;
}  // namespace orvel

namespace Lumo {

class ApplyExportSetting : public engine::Component {
 public:
  static ApplyExportSetting* instance;

  // Parents of what the assembler instantiates.
  engine::Ref<engine::Object> _ThemeParent, _ParticleParent, textParent, StickerParent,
      VideoEffectParent;
  // The frame chosen in the preview goes here.
  engine::Ref<engine::Object> FrameParent;

  // Video branch.
  engine::Ref<engine::Object> _VideoParent, _VideoRenderer;
  engine::Ref<engine::UiRawImage> _VideoRendererBack, _SetOriginal, _SetFitTOScale, _SetStretch;
  engine::Ref<engine::Object> VCR;
  engine::Ref<engine::VideoSource> _videoPlayer;
  engine::Ref<engine::Object> DefaultVideoEffct;

  // Song: `_Audio` is the recorder's audio player.
  engine::Ref<engine::AudioSource> _Audio;
  std::shared_ptr<engine::AudioClipAsset> _LumoClip;

  // Cameras and the surfaces that show the composition, one pair per aspect.
  engine::Ref<engine::Camera> _MainCamera, _VideoCamera, _FinalOutputCamera;
  engine::Ref<engine::UiRawImage> _Projector, _ProjectorDisplay_9_16, _ProjectorDisplay_4_5,
      _ProjectorDisplay_1_1, _ProjectorDisplay_16_9, _FinalOutPut_9_16, _FinalOutPut_4_5,
      _FinalOutPut_1_1, _FinalOutPut_16_9;
  engine::Ref<engine::UiImage> _LayerImage;

  // Holder cloned once per exported text and once per exported sticker (an inactive scene object).
  engine::Ref<engine::Object> textSizeObject;
  orvel::TextData _NewTextData;

  // What was instantiated.
  engine::Ref<engine::Object> _CurrentParticle, _CurrentTheme, CurrentMultipleImageTemplate;
  engine::Ref<orvel::MultipleImageManager> _manager;

  // Load stages: each only goes from false to true within one export.
  bool IsParticleInstantiated = false, IsFilterOrTransitionGenerated = false, IsSoundLoaded = false,
       IsLoadedManager = false;

  // Progress countdown, seconds.
  bool startCalculate = false;
  float TotalLength = 0, CurrentTime = 0;
  bool VideoReadyNow = false;
  engine::Ref<engine::UiText> _Percentage;
  engine::Ref<engine::UiImage> Loader;

  // Song timer, seconds on the song's clock.
  bool isSoundPlaying = false;
  float CurrentSoundTime = 0;

  // Video prepare waits of 0.5 s: counter and limit.
  float _retryCount = 0, _maximumRetries = 10;

  engine::Ref<engine::Object> _LoadingPanel, MainLoader, DataLoaders, NextButton;
  engine::Ref<engine::UiText> FillMusicText, plaeseWaitText, ExportSuccessText;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Public steps.
  void LoadLumoMusic();
  void GenerateVideoEffect(std::shared_ptr<engine::TemplateObject> VideoEffect);
  void LoadVideo(std::string path);
  void StartCapturing();
  void LoadMySound();
  void LoadMyFilterOrTransition();
  void LoadMyParticle();
  void RestartTransactionInPrafab();
  void ApplyTexts(orvel::ParticleData* _myParticleData);
  void ApplayText();
  void SetText(const orvel::TextData& _myTextList, engine::Object* textobject);
  void applySticker();
  void applyVideoPosition();
  // Next button: back to the preview.
  void ChangeScene();
  // [NoOfImages, ClipLength, ClipLength / NoOfImages].
  std::vector<float> ManageTransaction(float NoOfImages, float ClipLength);

  // Ends the export after a stage failed: logs, tells the host, stops the recording without a
  // file under the final name, and offers the Next button.
  void failExport(const std::string& reason);

  // Assembly steps the composition kinds start from (orvel/kinds).
  void videoBranch(orvel::ExportController& ec);
  void showVideoMode(orvel::ExportController& ec);
  void startVideoRange(orvel::ExportController& ec);
  // The recording runs `seconds` from now: the countdown, the percentage and the host's
  // progress calls follow it, and its end stops the recording.
  void startCountdown(float seconds);
  // What the user and the host see of a recording's progress: `_Percentage`'s whole percent, the
  // `Loader` ring's fill and, once per whole percent, the host call ExportProgress (percent,
  // seconds recorded, the length). Every export kind reports through it.
  void showProgress(double elapsed, double total, bool done);
  bool exportFailed() const { return failed_; }

  static void reflect(engine::TypeBuilder<ApplyExportSetting>& t);

 private:
  engine::Routine PlayVideo(std::string filePath);
  engine::Routine LoadFilterOrTransition();
  engine::Routine LoadAudioFile();
  engine::Routine StartMyVideoRec();
  engine::Routine LoadFilter(std::shared_ptr<engine::TemplateObject> Filter);
  engine::Routine LoadTransition(std::shared_ptr<engine::TemplateObject> Transition);
  engine::Routine loadBundleParticle(std::shared_ptr<engine::Bundle> bundle, std::string name);
  engine::Routine applyBeatSetting(engine::Ref<engine::Object> particle);
  // Given the open bundle file and the object name, places the frame under FrameParent.
  engine::Routine loadFrame(std::shared_ptr<engine::Bundle> bundle, std::string name);
  engine::Routine LoadFrameIfSelected();
  // Places a filter or transition template under `_ThemeParent`: the preview's object when whole,
  // else `name` from the bundle when it is still open.
  engine::Routine placeTheme(std::shared_ptr<engine::TemplateObject> object,
                             std::shared_ptr<engine::Bundle> bundle, std::string name,
                             engine::Ref<engine::Object>* slot, orvel::Placement* out);
  bool setUpTargets(orvel::ExportController& ec);
  void pointAtVideoTexture(engine::Object* effect);
  void onVideoFirstFrame(engine::VideoSource& source);
  orvel::PlacementRequest particlePlacement() const;
  // What each template needs once placed: texts, cameras, photos.
  void setUpParticle(engine::Object& particle);
  void setUpFilter(engine::Object& theme, orvel::ExportController& ec);
  void setUpTransition(engine::Object& theme, orvel::ExportController& ec);
  // Throw on a scene without the holder or parent: the text and sticker steps fail as a whole.
  engine::Object* makeHolder(engine::Object* parent);
  engine::Object* placeInHolder(const std::shared_ptr<engine::TemplateObject>& tmpl,
                                engine::Object& holder);

  bool started_ = false;
  bool stopIssued_ = false;
  int reportedPercent_ = -1;  // the last percent told to the host (ExportProgress)
  bool failed_ = false;
  bool firstFrameSeen_ = false;
  int videoHandler_ = 0;
  std::shared_ptr<engine::RenderTexture> finalOutput_;
  // The composition at the recording's size when that is smaller than the preview's texture
  // (480 and 360): drawing it at 720 only to shrink it in the last pass would cost up to four
  // times the pixels. Null: the preview's texture is drawn into.
  std::shared_ptr<engine::RenderTexture> composition_;
  orvel::CutTimer countdown_, songCut_;
  double songStart_ = 0;          // seconds in the song's clip where the recording's sound starts
  std::uint64_t startFrame_ = 0;  // the frame the recording started in
};

}  // namespace Lumo
