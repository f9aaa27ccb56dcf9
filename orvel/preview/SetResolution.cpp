/*
 * Sizes the preview screen from one number, a percentage of the control canvas's height. awake
 * publishes the instance and sets up a reset step that hides side controls; start runs the first
 * layout at 60 percent, and CalculatePreview can be called again with another share. Its targets
 * are reached through Refs or other components' instance pointers and tested first, so an absent
 * one is skipped while the rest is still laid out. Without the control canvas there is no measure
 * to work from, and the layout is left as it was.
 */
#include "orvel/preview/SetResolution.h"

#include "engine/core/Guard.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Canvas.h"
#include "engine/render/Screen.h"
#include "engine/render/UiRawImage.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "orvel/core/ExportController.h"
#include "orvel/preview/Projector.h"
#include "orvel/preview/SettingController.h"

namespace orvel {

SetResolution* SetResolution::instance = nullptr;

namespace {
void setSize(engine::Object* o, engine::Vec2 size) {
  if (o) o->transform().setRectSize(size);
}
// Turns a component Ref into the object setSize takes; an empty Ref becomes null, which setSize
// ignores.
template <typename C>
engine::Object* objectOf(const engine::Ref<C>& r) {
  C* c = r.get();
  return c ? &c->object() : nullptr;
}
}  // namespace

void SetResolution::reflect(engine::TypeBuilder<SetResolution>& t) {
  t.field("_ControlCanvas", &SetResolution::_ControlCanvas)
      .field("_ThemeCanvas", &SetResolution::_ThemeCanvas)
      .field("_PreviewBack", &SetResolution::_PreviewBack)
      .field("_TimeSeekBar", &SetResolution::_TimeSeekBar)
      .field("_BackSupport", &SetResolution::_BackSupport)
      .field("_RightSideObject", &SetResolution::_RightSideObject)
      .field("_LeftSideObject", &SetResolution::_LeftSideObject)
      .field("BeatSlider", &SetResolution::BeatSlider)
      .field("SimulationSlider", &SetResolution::SimulationSlider)
      .field("RefreshBeatSlider", &SetResolution::RefreshBeatSlider)
      .field("RefreshSimulationSlider", &SetResolution::RefreshSimulationSlider)
      .field("FavParticleButton", &SetResolution::FavParticleButton)
      .field("LayerButton", &SetResolution::LayerButton)
      .field("CurrentSecond", &SetResolution::CurrentSecond)
      .field("TotalSecong", &SetResolution::TotalSecong)
      .field("_LivePreviewSection", &SetResolution::_LivePreviewSection)
      .field("_BottomPanelScroller", &SetResolution::_BottomPanelScroller);
}

void SetResolution::awake() {
  instance = this;
  float w = static_cast<float>(engine::Screen::width());
  // 177.778 is 16/9 as a percentage: a screen 1080 wide gives a height of about 1920.
  Native_9_16 = {w, w * 177.778f / 100.0f};
  resetStep_ = ResetStep(ResetStage::Layout, "layout", [this] {
    if (auto* back = _BackSupport.get()) back->setActive(false);
    hideSideControls();
  });
}

void SetResolution::hideSideControls() {
  auto hide = [](std::vector<engine::Ref<engine::Object>>& list,
                 std::initializer_list<std::size_t> entries) {
    // The indexes are fixed positions in the scene's lists, so reordering a list changes which
    // controls are hidden. A list shorter than expected is tolerated.
    for (std::size_t i : entries)
      if (i < list.size())
        if (auto* o = list[i].get()) o->setActive(false);
  };
  hide(_RightSideObject, {0, 5});
  hide(_LeftSideObject, {0, 1, 2});
}

void SetResolution::onDestroy() {
  // An instance created before this one is destroyed has already taken the pointer and must keep
  // it.
  if (instance == this) instance = nullptr;
}

void SetResolution::start() {
  // Done here and not in awake because the layout reads SettingController::instance, which that
  // class sets in its own awake.
  CalculatePreview(60);
  engine::Screen::setFullScreen(true);
  // The flag keeps the first recorded size: a later start finds it set and leaves Width and Height
  // alone.
  if (auto* ec = ExportController::instance; ec && !ec->SizeSetSuccess) {
    ec->Width = static_cast<float>(engine::Screen::width());
    ec->Height = static_cast<float>(engine::Screen::height());
    ec->SizeSetSuccess = true;
  }
  if (auto* p = engine::Preferences::current())
    engine::guarded("Preference write failed: ", [p] { p->setString("IsLibLoaded", "1"); });
}

void SetResolution::CalculatePreview(float percentage) {
  engine::Canvas* canvas = _ControlCanvas.get();
  if (!canvas) return;
  engine::Vec2 c = canvas->transform().rectSize();
  _PreviewCanvasX = c.x;
  _PreviewCanvasY = c.y;
  // On a 1080 by 1920 canvas at 60 percent, h is 1152 and the portrait width below becomes 648, so
  // the 720X900 projector gets 648 by 810 and the square one 648 by 648.
  float h = c.y * percentage / 100.0f;
  _myPreviewHeight = h;
  setSize(_PreviewBack.get(), {c.x, h});

  // The full-screen projector follows the canvas width alone, so the percentage does not affect
  // it: 1080 wide gives 1920 high.
  fullportraitViewX = c.x;
  fullportraitViewY = c.x / 56.25f * 100.0f;
  Projector* projector = Projector::instance;
  if (projector)
    setSize(objectOf(projector->FullscreenPreviewProjector_720X1280),
            {fullportraitViewX, fullportraitViewY});

  PortraitViewX = h * 56.25f / 100.0f;
  PortraitViewY = h;
  if (projector) {
    setSize(objectOf(projector->PreviewProjector_720X1280), {PortraitViewX, h});
    setSize(objectOf(projector->PreviewProjector_720X900),
            {PortraitViewX, PortraitViewX * 125.0f / 100.0f});
    setSize(objectOf(projector->PreviewProjector_720X720), {PortraitViewX, PortraitViewX});
  }
  if (auto* settings = SettingController::instance)
    setSize(settings->_MyLoadingPanel.get(), {PortraitViewX, h});
  setSize(_TimeSeekBar.get(), {c.x, h});
  setSize(_BackSupport.get(), {PortraitViewX, h});

  // Half the preview plus half of the gap beside it, measured from the centre: 324 + 432 * 0.25 =
  // 432 in the example above, midway between 324 and 540.
  float d = PortraitViewX * 0.5f + (c.x - PortraitViewX) * 0.25f;
  auto place = [](std::vector<engine::Ref<engine::Object>>& list, float x) {
    for (auto& r : list)
      if (engine::Object* o = r.get()) {
        // Only x is replaced, so the controls keep their own heights and depths.
        engine::Vec3 p = o->transform().localPosition();
        o->transform().setLocalPosition({x, p.y, p.z});
      }
  };
  place(_RightSideObject, d);
  place(_LeftSideObject, -d);
}

}  // namespace orvel
