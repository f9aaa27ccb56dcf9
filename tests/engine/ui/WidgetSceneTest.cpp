// The widget scene driven through touches as a user would: bound calls run, blocked presses do
// nothing, sliders and scroll content follow drags, typed text reaches the focused field.
// Screen 720 x 1280 with the scene's canvas scaled by 2: one canvas unit is two pixels, the
// canvas centre is pixel (360, 640). Pixel positions below come from the scene's rects.
#include <filesystem>

#include "UiFixture.h"
#include "engine/doc/SceneManager.h"
#include "engine/render/Graphic.h"
#include "engine/render/UiText.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventCallCheck.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

constexpr Vec2 kApply{360, 1140}, kLocked{360, 1000}, kCoveredFree{250, 860},
    kCoveredUnder{450, 860}, kToggle{360, 720}, kField{360, 460}, kItem2{360, 190},
    kItem3{360, 100};
constexpr float kSliderY = 580;  // the track spans x 160 .. 560

struct WidgetSceneTest : test::UiFixture {
  std::unique_ptr<SceneManager> scenes;
  Object* canvas = nullptr;
  Slider* slider = nullptr;
  Toggle* toggle = nullptr;
  InputField* field = nullptr;
  InputField* readout = nullptr;
  ScrollRect* scroll = nullptr;

  void SetUp() override {
    scenes = std::make_unique<SceneManager>(
        world, std::filesystem::path(ORVEL_SOURCE_DIR) / "scenes", nullptr);
    ASSERT_TRUE(scenes->loadScene("ui_widgets"));
    world.step();
    canvas = world.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    slider = part<Slider>("Slider");
    toggle = part<Toggle>("Toggle");
    field = part<InputField>("Field");
    readout = part<InputField>("Readout");
    scroll = part<ScrollRect>("Scroll View");
  }
  template <typename T>
  T* part(const char* path) {
    Object* o = canvas->findChild(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<T>() : nullptr;
  }
};

TEST_F(WidgetSceneTest, EveryBoundCallOfTheSceneCanRun) {
  EXPECT_EQ(EventCallCheck::problems(*canvas), std::vector<std::string>{});
}

TEST_F(WidgetSceneTest, AClickRunsTheCallsBoundInTheDocument) {
  tap(kApply);
  EXPECT_EQ(field->text, "applied");  // fixed string argument
  EXPECT_EQ(slider->value, 7);        // fixed float argument
  EXPECT_EQ(readout->text, "7");      // the slider's change event passed its value on
  EXPECT_EQ(canvas->findChild("Readout/Label")->getComponent<UiText>()->text, "7");  // shown
}

TEST_F(WidgetSceneTest, PressAndReleaseOnDifferentButtonsIsNoClick) {
  press(kApply);
  release(kLocked);
  EXPECT_EQ(slider->value, 5);
  EXPECT_EQ(field->text, "");
}

TEST_F(WidgetSceneTest, NonInteractableButtonsAndOverlappingGraphicsBlockClicks) {
  tap(kLocked);  // not interactable: its calls must not run, nor anything under it
  EXPECT_EQ(slider->value, 5);

  tap(kCoveredUnder);  // the cover drawn over the button's right half takes the press
  EXPECT_TRUE(toggle->isOn);
  tap(kCoveredFree);
  EXPECT_FALSE(toggle->isOn);

  // An inactive overlay does not block; once active it takes every press.
  Object* popup = canvas->findChild("Popup");
  popup->setActive(true);
  tap(kApply);
  EXPECT_EQ(field->text, "");
  popup->setActive(false);
  tap(kApply);
  EXPECT_EQ(field->text, "applied");
}

TEST_F(WidgetSceneTest, TogglesFlipShowTheirCheckMarkAndPassTheirValue) {
  Graphic* check = canvas->findChild("Toggle/Checkmark")->getComponent<Graphic>();
  std::vector<bool> seen;
  toggle->onValueChanged.addListener([&](bool on) { seen.push_back(on); });
  tap(kToggle);
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(check->enabled());
  tap(kToggle);
  EXPECT_TRUE(toggle->isOn);
  EXPECT_TRUE(check->enabled());
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));

  // The toggle's event sets the locked button's interactable flag with its value.
  tap(kLocked);
  EXPECT_EQ(slider->value, 10);
  EXPECT_EQ(readout->text, "10");

  toggle->interactable = false;
  tap(kToggle);
  EXPECT_TRUE(toggle->isOn);
}

TEST_F(WidgetSceneTest, ASliderFollowsAPressAndADragInWholeNumbers) {
  std::vector<float> seen;
  slider->onValueChanged.addListener([&](float v) { seen.push_back(v); });
  press({240, kSliderY});  // 20 % along the track
  EXPECT_EQ(slider->value, 2);
  for (float x : {300.f, 400.f, 480.f}) move({x, kSliderY});
  release({480, kSliderY});
  EXPECT_EQ(slider->value, 8);
  EXPECT_EQ(readout->text, "8");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 2);
  EXPECT_EQ(seen.back(), 8);
  for (float v : seen) EXPECT_EQ(v, std::round(v));
  // The handle sits at the value: 80 % of the track.
  Object* handle = canvas->findChild("Slider/Handle Slide Area/Handle");
  EXPECT_FLOAT_EQ(handle->transform().anchorMin().x, 0.8f);
  Object* fill = canvas->findChild("Slider/Fill Area/Fill");
  EXPECT_FLOAT_EQ(fill->transform().anchorMax().x, 0.8f);

  // Dragging past the end stops at the maximum.
  drag({480, kSliderY}, {700, kSliderY});
  EXPECT_EQ(slider->value, 10);
}

TEST_F(WidgetSceneTest, SettingASliderValueFromCodeFiresItsEvent) {
  int calls = 0;
  slider->onValueChanged.addListener([&](float) { ++calls; });
  slider->setValue(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(readout->text, "4");
  slider->setValue(4);     // unchanged: no event
  slider->setValue(42);    // clamped to the maximum
  slider->setValue(6.4f);  // rounded
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(slider->value, 6);
  slider->setValueWithoutNotify(1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(readout->text, "6");

  // Written straight into the field, as an animation curve does: applied at the frame's end.
  slider->value = 2.6f;
  world.step();
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(slider->value, 3);
  EXPECT_EQ(readout->text, "3");
  EXPECT_FLOAT_EQ(canvas->findChild("Slider/Fill Area/Fill")->transform().anchorMax().x, 0.3f);
}

TEST_F(WidgetSceneTest, TypedTextGoesToTheFocusedFieldUntilItLosesFocus) {
  std::vector<std::string> changes;
  field->onValueChanged.addListener([&](const std::string& t) { changes.push_back(t); });
  events.feedText("ignored");  // nothing focused yet
  world.step();
  EXPECT_EQ(field->text, "");

  tap(kField);
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(events.wantsTextInput());
  EXPECT_TRUE(canvas->findChild("Field/Placeholder")->activeSelf());
  events.feedText("Hi ");
  events.feedText("there");
  events.feedKey(TextKey::Backspace);
  world.step();
  EXPECT_EQ(field->text, "Hi ther");
  EXPECT_EQ(changes, (std::vector<std::string>{"Hi ", "Hi there", "Hi ther"}));
  EXPECT_FALSE(canvas->findChild("Field/Placeholder")->activeSelf());
  EXPECT_EQ(readout->text, "");

  // Enter ends the edit on a single-line field: onEndEdit passes the text on.
  events.feedKey(TextKey::Enter);
  world.step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(readout->text, "Hi ther");

  // A press elsewhere also ends the edit.
  tap(kField);
  events.feedText("!");
  world.step();
  tap(kToggle);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(readout->text, "Hi ther!");
  events.feedText("lost");
  world.step();
  EXPECT_EQ(field->text, "Hi ther!");
}

TEST_F(WidgetSceneTest, ScrollContentIsLaidOutClickedAndDragged) {
  Object* content = canvas->findChild("Scroll View/Viewport/Content");
  // Five items of 40 with padding and spacing 5: 230 units, against a 150-unit viewport.
  EXPECT_FLOAT_EQ(content->transform().rectSize().y, 230);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);

  tap(kItem2);
  EXPECT_EQ(readout->text, "item 2");

  // A drag that starts on an item scrolls and clicks nothing. The content follows the pointer
  // from where the drag started (20 pixels up, past the threshold): 100 pixels, 50 units of the
  // 80 the content overhangs.
  press(kItem3);
  move(kItem3 + Vec2{0, 20});
  move(kItem3 + Vec2{0, 120});
  release(kItem3 + Vec2{0, 120});
  EXPECT_EQ(readout->text, "item 2");
  EXPECT_NEAR(content->transform().anchoredPosition().y, 50, 1e-3);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.375f, 1e-4);
  EXPECT_FLOAT_EQ(content->transform().anchoredPosition().x, 0);  // vertical only

  // Clamped: the content stops with its bottom at the viewport's bottom.
  drag(kItem2, kItem2 + Vec2{0, 300});
  EXPECT_NEAR(content->transform().anchoredPosition().y, 80, 1e-3);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
  // The fourth item is now where the second was.
  tap(kItem2);
  EXPECT_EQ(readout->text, "item 4");
}

}  // namespace
