/*
 * Creates the preview's render textures, switches the preview between picture shapes, lays out the
 * template-preview window and runs the seek bar. Projector makes one composition and one video
 * texture per shape and shares them with the export state; PreviewManager then points the cameras
 * at the pair for the chosen shape and shows the matching projector. SeekbarManager counts a run
 * down in update and, at its end, stops the world's time and brings up the replay buttons. The
 * classes reach each other through their static instances, so most steps check for null first.
 */
#include "orvel/preview/Projector.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Guard.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/UiImage.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/CompositionKind.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/ObjectAccess.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TextAccess.h"
#include "orvel/preview/PreviewTextures.h"
#include "orvel/preview/SetResolution.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace orvel {

Projector* Projector::instance = nullptr;
PreviewManager* PreviewManager::instance = nullptr;
TempletePreviewManager* TempletePreviewManager::instance = nullptr;
SeekbarManager* SeekbarManager::instance = nullptr;

namespace {
std::shared_ptr<engine::RenderTexture> makeTarget(TextureSize s) {
  // 16-bit colour with a depth buffer, as every preview and export target is made.
  return std::make_shared<engine::RenderTexture>(s.width, s.height, engine::ColorFormat::Rgb565,
                                                 engine::DepthFormat::Depth24);
}
}  // namespace

// ---- Projector ----

void Projector::reflect(engine::TypeBuilder<Projector>& t) {
  t.field("MainCamera", &Projector::MainCamera)
      .field("VideoCamera", &Projector::VideoCamera)
      .field("PreviewProjector_720X1280", &Projector::PreviewProjector_720X1280)
      .field("FullscreenPreviewProjector_720X1280", &Projector::FullscreenPreviewProjector_720X1280)
      .field("PreviewProjector_720X900", &Projector::PreviewProjector_720X900)
      .field("PreviewProjector_720X720", &Projector::PreviewProjector_720X720)
      .field("PreviewProjector_1280X720", &Projector::PreviewProjector_1280X720)
      .field("templetePreviewShow", &Projector::templetePreviewShow);
}

void Projector::awake() { instance = this; }

void Projector::onDestroy() {
  if (instance == this) instance = nullptr;
}

void Projector::onEnable() {
  // Made once: the projector images, the cameras and the export state hold these same textures,
  // and a second set would leave some of them on the old one.
  if (created_) return;
  created_ = true;
  createTextures();
}

void Projector::createTextures() {
  PreviewTextureSizes s = previewTextureSizes(engine::Screen::width(), engine::Screen::height());
  // Each shape gets two textures of equal size, one for the composition camera and one for the
  // video camera.
  _myRenderTexture_720X1280 = makeTarget(s.portrait);
  _myRenderTexture_720X900 = makeTarget(s.instaPortrait);
  _myRenderTexture_720X720 = makeTarget(s.square);
  _myRenderTexture_1280X720 = makeTarget(s.landscape);
  _myRenderTexture_720X1280_Video = makeTarget(s.portrait);
  _myRenderTexture_720X900_Video = makeTarget(s.instaPortrait);
  _myRenderTexture_720X720_Video = makeTarget(s.square);
  _myRenderTexture_1280X720_Video = makeTarget(s.landscape);
  auto show = [](engine::Ref<engine::UiRawImage>& r,
                 const std::shared_ptr<engine::RenderTexture>& t) {
    if (auto* raw = r.get()) raw->renderTexture = t;
  };
  show(PreviewProjector_720X1280, _myRenderTexture_720X1280);
  // The fullscreen image shares the portrait texture, so the composition is not rendered a second
  // time for it.
  show(FullscreenPreviewProjector_720X1280, _myRenderTexture_720X1280);
  show(PreviewProjector_720X900, _myRenderTexture_720X900);
  show(PreviewProjector_720X720, _myRenderTexture_720X720);
  show(PreviewProjector_1280X720, _myRenderTexture_1280X720);
  // The export state gets shared pointers, so the textures stay alive there after this component
  // is gone.
  if (auto* ec = ExportController::instance) {
    ec->_RenderTexture_720X1280 = _myRenderTexture_720X1280;
    ec->_RenderTexture_720X900 = _myRenderTexture_720X900;
    ec->_RenderTexture_720X720 = _myRenderTexture_720X720;
    ec->_RenderTexture_1280X720 = _myRenderTexture_1280X720;
    ec->_myRenderTexture_720X1280_Video = _myRenderTexture_720X1280_Video;
    ec->_myRenderTexture_720X900_Video = _myRenderTexture_720X900_Video;
    ec->_myRenderTexture_720X720_Video = _myRenderTexture_720X720_Video;
    ec->_myRenderTexture_1280X720_Video = _myRenderTexture_1280X720_Video;
  }
}

// Null until createTextures has run.
std::shared_ptr<engine::RenderTexture> Projector::textureFor(Aspect aspect) const {
  return byAspect(aspect, _myRenderTexture_720X1280, _myRenderTexture_720X900,
                  _myRenderTexture_720X720, _myRenderTexture_1280X720);
}

std::shared_ptr<engine::RenderTexture> Projector::videoTextureFor(Aspect aspect) const {
  return byAspect(aspect, _myRenderTexture_720X1280_Video, _myRenderTexture_720X900_Video,
                  _myRenderTexture_720X720_Video, _myRenderTexture_1280X720_Video);
}

// ---- PreviewManager ----

void PreviewManager::reflect(engine::TypeBuilder<PreviewManager>& t) {
  t.method("PreviewLoader", &PreviewManager::PreviewLoader)
      .method("Load_9_16", &PreviewManager::Load_9_16)
      .method("Load_4_5", &PreviewManager::Load_4_5)
      .method("Load_1_1", &PreviewManager::Load_1_1)
      .method("Load_16_9", &PreviewManager::Load_16_9);
}

void PreviewManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void PreviewManager::PreviewLoader(const std::string& code) {
  // A code that parseAspect does not know changes nothing: the shape shown before stays.
  if (std::optional<Aspect> aspect = parseAspect(code)) PreviewLoader(*aspect);
}

void PreviewManager::PreviewLoader(Aspect aspect) {
  // Only the portrait one shows in the template-preview window too.
  load(aspect, aspect == Aspect::Portrait);
}

void PreviewManager::Load_9_16() { PreviewLoader(Aspect::Portrait); }
void PreviewManager::Load_4_5() { PreviewLoader(Aspect::InstaPortrait); }
void PreviewManager::Load_1_1() { PreviewLoader(Aspect::Square); }
void PreviewManager::Load_16_9() { PreviewLoader(Aspect::Landscape); }

void PreviewManager::load(Aspect aspect, bool window) {
  // Recorded before the projector is looked up, so the export state learns the shape even where
  // there is no Projector.
  if (auto* ec = ExportController::instance) ec->CurrentSize = aspect;
  Projector* p = Projector::instance;
  if (!p) return;
  auto texture = p->textureFor(aspect);
  if (auto* cam = p->MainCamera.get()) cam->targetTexture = texture;
  // For the other shapes the window keeps the texture it had.
  if (window)
    if (auto* raw = p->templetePreviewShow.get()) raw->renderTexture = texture;
  if (auto* cam = p->VideoCamera.get()) cam->targetTexture = p->videoTextureFor(aspect);
  // Switching the other projectors off matters beyond the display: fitToShownProjector takes the
  // first active one as the size for frames and layers.
  for (const AspectInfo& a : kAspects)
    setActive(byAspect(a.aspect, p->PreviewProjector_720X1280, p->PreviewProjector_720X900,
                       p->PreviewProjector_720X720, p->PreviewProjector_1280X720),
              a.aspect == aspect);
}

// ---- TempletePreviewManager ----

void TempletePreviewManager::reflect(engine::TypeBuilder<TempletePreviewManager>& t) {
  t.field("templetePreviewMain", &TempletePreviewManager::templetePreviewMain)
      .field("replayBtn", &TempletePreviewManager::replayBtn)
      .field("templetePreview", &TempletePreviewManager::templetePreview)
      .field("previewRawimage", &TempletePreviewManager::previewRawimage)
      .field("templetePreviewLoadingPanel", &TempletePreviewManager::templetePreviewLoadingPanel);
  t.method("OpenTempletePreview", &TempletePreviewManager::OpenTempletePreview)
      .method("CloseTempletePreview", &TempletePreviewManager::CloseTempletePreview)
      .method("ReplayButtonActive", &TempletePreviewManager::ReplayButtonActive)
      .method("pauseAndPlayPreview", &TempletePreviewManager::pauseAndPlayPreview);
}

void TempletePreviewManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void TempletePreviewManager::onEnable() {
  // The layout is worked out on the first enable only.
  if (laidOut_) return;
  laidOut_ = true;
  SetResolution* layout = SetResolution::instance;
  engine::Canvas* canvas = layout ? layout->_ControlCanvas.get() : nullptr;
  if (!canvas) return;
  float h = canvas->transform().rectSize().y;
  engine::Object* raw = previewRawimage.get();
  engine::Object* window = templetePreview.get();
  // 0.5625 is 9/16: a canvas 1600 high makes the picture 900 x 1600.
  if (raw) raw->transform().setRectSize({0.5625f * h, h});
  if (!window) return;
  auto& t = window->transform();
  // The window's edges are set as shares of the canvas height. At 1600 the top offset is -144 and
  // the bottom offset 320; the horizontal offsets stay.
  t.setOffsetMax({t.offsetMax().x, -9.0f * h / 100.0f});
  t.setOffsetMin({t.offsetMin().x, 20.0f * h / 100.0f});
  // The picture (9:16 at the canvas height) is scaled to fit inside the window: (h + e) / h
  // made it 1.71 times the window's height, cut off on every side.
  const engine::Vec2 box = t.rectSize();
  // The sizes must be positive: h is a divisor, and an empty window would scale the picture to
  // nothing.
  if (raw && h > 0 && box.x > 0 && box.y > 0) {
    // The smaller ratio wins, so neither side sticks out. For h = 1600 and a window of 900 x 1136
    // the ratios are 0.71 and 1, and the picture shows at 639 x 1136.
    float k = std::min(box.y / h, box.x / (0.5625f * h));
    raw->transform().setLocalScale({k, k, k});
  }
}

void TempletePreviewManager::OpenTempletePreview(std::string) {
  setActive(templetePreviewMain, true);
  // _PreviewBack is switched opposite to the window, here and on closing.
  if (auto* layout = SetResolution::instance) setActive(layout->_PreviewBack, false);
}

void TempletePreviewManager::CloseTempletePreview(std::string) {
  setActive(templetePreviewMain, false);
  if (auto* layout = SetResolution::instance) setActive(layout->_PreviewBack, true);
}

void TempletePreviewManager::ReplayButtonActive() { setActive(replayBtn, true); }

void TempletePreviewManager::pauseAndPlayPreview() {
  // The pause state is kept by SettingController; this class only passes its own replay button
  // along.
  if (auto* settings = SettingController::instance) settings->pauseToggle(replayBtn.get());
}

// ---- SeekbarManager ----

void SeekbarManager::reflect(engine::TypeBuilder<SeekbarManager>& t) {
  t.field("TotalSecond", &SeekbarManager::TotalSecond)
      .field("_CurrentTime", &SeekbarManager::_CurrentTime)
      .field("_TotalTime", &SeekbarManager::_TotalTime)
      .field("VideoBar", &SeekbarManager::VideoBar)
      .field("_Point", &SeekbarManager::_Point);
}

void SeekbarManager::awake() {
  instance = this;
  resetStep_ = ResetStep(ResetStage::SeekBar, "seek bar", [this] {
    // Counting stops before the bar is emptied, or the next update would fill it again from the
    // old run.
    startTimeCalculation = false;
    if (auto* fill = VideoBar.get()) {
      fill->object().setActive(true);
      fill->fillAmount = 0;
    }
  });
}

void SeekbarManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SeekbarManager::showTexts(bool on) {
  setActive(_CurrentTime, on);
  setActive(_TotalTime, on);
  setActive(VideoBar, on);
}

void SeekbarManager::StartSeekBaars(float x) {
  // Sets up a run of x seconds. update works from run_, and the public floats are copies that it
  // refreshes each frame; startTimeCalculation, set last, is what lets update begin.
  engine::guarded("Seek bar start failed: ", [&] {
    showTexts(true);
    TotalSecond = CurrentSecond = x;
    CurrentTimer = 0;
    run_.start(x);
    int minutes = static_cast<int>(std::floor(x / 60.0f));
    // The total is rounded to whole seconds: 65.4 gives minute 1 and second 5, shown as "01:05".
    int seconds = static_cast<int>(std::lround(std::fmod(x, 60.0f)));
    setText(_TotalTime.get(), minutesSeconds(minutes, seconds));
    FooterManage = true;
    startTimeCalculation = true;
  });
}

// Hides the bar and both times without touching startTimeCalculation, so a run under way goes on
// counting.
void SeekbarManager::Disapear() { showTexts(false); }

void SeekbarManager::update() {
  if (!startTimeCalculation) return;
  // Tested against the time left before this frame's advance, so a run longer than 0.3 s passes on
  // its first update. Clearing FooterManage keeps the host call to one per start.
  if (FooterManage && CurrentSecond > 0.3f) {
    if (auto* loader = TemplateLoader::instance) loader->isDataLoad = false;
    hostCall("EnableFooter", {""});
    FooterManage = false;
  }
  run_.advance(world()->clock().deltaTime());
  CurrentSecond = static_cast<float>(run_.remaining());
  CurrentTimer = static_cast<float>(run_.elapsed());
  // The fill is the share already played: 5 s left of 20 gives 0.75. The test for a positive total
  // avoids a division by zero.
  if (auto* bar = VideoBar.get(); bar && TotalSecond > 0)
    bar->fillAmount = 1.0f - CurrentSecond / TotalSecond;
  // Elapsed time is cut down, not rounded: 75.8 s shows as "01:15". Minutes wrap at 60.
  int s = static_cast<int>(std::floor(std::fmod(CurrentTimer, 60.0f)));
  int m = static_cast<int>(std::floor(CurrentTimer / 60.0f)) % 60;
  if (TotalSecond >= static_cast<float>(s)) setText(_CurrentTime.get(), minutesSeconds(m, s));
  if (run_.done()) {
    // Cleared before the end is handled, so the end is handled once and later updates return at
    // the top.
    startTimeCalculation = false;
    // The slideshow theme ends itself.
    if (currentCompositionKind() == CompositionKind::Slideshow) return;
    endPreview();
  }
}

void SeekbarManager::endPreview() {
  // A time scale of zero halts everything in this world that runs on scaled time, so the last
  // picture stays up behind the replay buttons.
  world()->clock().setTimeScale(0);
  if (auto* settings = SettingController::instance) {
    settings->showReplayButtons(true);
    settings->isThemeComplate = true;
  }
}

}  // namespace orvel
