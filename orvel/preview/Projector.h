// The preview display: the composition is drawn by two cameras into render textures (sized by
// the screen's width class) and shown by raw-image projectors; the aspect switch retargets both;
// the template-preview window; and the seek bar that counts a preview run and ends it.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Aspect.h"
#include "orvel/core/CutTimer.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Camera;
class Object;
class RenderTexture;
class UiImage;
class UiRawImage;
}  // namespace engine

namespace orvel {

class Projector : public engine::Component {
 public:
  static Projector* instance;

  engine::Ref<engine::Camera> MainCamera, VideoCamera;
  std::shared_ptr<engine::RenderTexture> _myRenderTexture_720X1280, _myRenderTexture_720X900,
      _myRenderTexture_720X720, _myRenderTexture_1280X720;
  std::shared_ptr<engine::RenderTexture> _myRenderTexture_720X1280_Video,
      _myRenderTexture_720X900_Video, _myRenderTexture_720X720_Video,
      _myRenderTexture_1280X720_Video;
  engine::Ref<engine::UiRawImage> PreviewProjector_720X1280, FullscreenPreviewProjector_720X1280,
      PreviewProjector_720X900, PreviewProjector_720X720, PreviewProjector_1280X720;
  engine::Ref<engine::UiRawImage> templetePreviewShow;

  void awake() override;
  void onEnable() override;
  void onDestroy() override;
  // The composition texture and the video texture of an aspect code; null for other codes.
  std::shared_ptr<engine::RenderTexture> textureFor(Aspect aspect) const;
  std::shared_ptr<engine::RenderTexture> videoTextureFor(Aspect aspect) const;
  static void reflect(engine::TypeBuilder<Projector>& t);

 private:
  void createTextures();
  bool created_ = false;
};

class PreviewManager : public engine::Component {
 public:
  static PreviewManager* instance;
  void awake() override { instance = this; }
  void onDestroy() override;

  // The host's form: "0".."3" run Load_9_16, Load_4_5, Load_1_1, Load_16_9; other codes change
  // nothing.
  void PreviewLoader(const std::string& code);
  void PreviewLoader(Aspect aspect);
  void Load_9_16();
  void Load_4_5();
  void Load_1_1();
  void Load_16_9();
  static void reflect(engine::TypeBuilder<PreviewManager>& t);

 private:
  void load(Aspect aspect, bool window);
};

class TempletePreviewManager : public engine::Component {
 public:
  static TempletePreviewManager* instance;
  engine::Ref<engine::Object> templetePreviewMain, replayBtn, templetePreview, previewRawimage,
      templetePreviewLoadingPanel;

  void awake() override { instance = this; }
  void onEnable() override;
  void onDestroy() override;
  void OpenTempletePreview(std::string ignored);
  void CloseTempletePreview(std::string ignored);
  void ReplayButtonActive();
  void pauseAndPlayPreview();
  static void reflect(engine::TypeBuilder<TempletePreviewManager>& t);

 private:
  bool laidOut_ = false;
};

class SeekbarManager : public engine::Component {
 public:
  static SeekbarManager* instance;

  float TotalSecond = 0;    // seconds, length of the run
  float CurrentSecond = 0;  // seconds left
  float CurrentTimer = 0;   // seconds elapsed
  bool startTimeCalculation = false;
  engine::Ref<engine::Component> _CurrentTime, _TotalTime;  // texts
  engine::Ref<engine::UiImage> VideoBar;
  engine::Ref<engine::Object> _Point;
  bool FooterManage = false;

  void awake() override;
  void onDestroy() override;
  void update() override;

  void StartSeekBaars(float seconds);
  void Disapear();
  static void reflect(engine::TypeBuilder<SeekbarManager>& t);

 private:
  void showTexts(bool on);
  void endPreview();
  CutTimer run_;
  ResetStep resetStep_;
};

}  // namespace orvel
