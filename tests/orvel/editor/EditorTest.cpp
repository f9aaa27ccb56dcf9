// The text and sticker editor in the real preview scene, driven as the app drives it: host
// messages, typing into the core's own panel, and taps and finger gestures on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "Wait.h"
#include "engine/core/HtmlColor.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/host/HostBridge.h"
#include "engine/input/TouchInput.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/UiTextMesh.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerGeometry.h"
#include "orvel/app/Core.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/HostRecords.h"
#include "orvel/core/ShowToast.h"
#include "orvel/core/TemplateRoots.h"
#include "orvel/core/TextAccess.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/SelectText.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/editor/TextControll.h"
#include "orvel/preview/SelectVideo.h"
#include "orvel/preview/SettingController.h"
#include "orvel/preview/TemplateLoader.h"

namespace fs = std::filesystem;
using namespace sticker::EditText;

namespace {

const fs::path kContent = ORVEL_CONTENT_DIR;

std::string bundle(const std::string& name) {
  return (kContent / "bundles" / (name + ".bundle")).string();
}

struct Editor : ::testing::Test {
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvel-editor-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    orvel::CoreOptions o;
    o.dataDir = dir / "data";
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  void TearDown() override {
    core.reset();
    fs::remove_all(dir);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  int count(const std::string& method) const {
    int n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  std::string lastArg(const std::string& method) const {
    for (auto it = calls->calls.rbegin(); it != calls->calls.rend(); ++it)
      if (it->method == method) return it->args.size() > 1 ? it->args[1] : "";
    return "";
  }
  bool stepUntil(const std::function<bool()>& done) {
    return engine::test::stepUntil(done, [this] { core->step(); });
  }
  void loadTemplate(const std::string& particle = "particle_hearts",
                    const std::string& name = "Hearts") {
    orvel::UserData r;
    r.ParticleBundlePath = bundle(particle);
    r.PrefabName = name;
    r.SongPath = (kContent / "songs" / "beat_20s.wav").string();
    r.AudioStartTime = "0";
    r.AudioEndTime = "10";
    r.CurrentSize = "0";
    r.IsVideo = "0";
    send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
    ASSERT_TRUE(stepUntil([&] { return count("TemplateLoaded") > 0; }));
  }
  LoadText& texts() { return *LoadText::instance; }
  StickerManager& stickers() { return *StickerManager::instance; }
  // A style from the panel with Next at once (taken when the style is in), as the app's host does.
  void addText(const std::string& style = "style_sunset") {
    const int opened = count("openTextController");
    send("TextControll", "AddText", bundle(style));
    send("LoadText", "NEXT_EditText", "");
    ASSERT_TRUE(stepUntil([&] { return count("openTextController") > opened; }));
  }
  void addSticker(const std::string& path) {
    const std::size_t before = stickers().count();
    send("StickerManager", "AddSticker", path);
    ASSERT_TRUE(stepUntil([&] { return stickers().count() > before; }));
    frames(1);
  }
  engine::UiTextMesh& styled(std::size_t i) { return *texts()._EditableText.at(i)._TextMeshText; }

  // Screen pixel of a point in an object's rect space (the inverse of the event system's map).
  engine::Vec2 screenOf(const engine::Object& o, engine::Vec2 local = {0, 0}) {
    auto a = engine::PointerGeometry::screenToLocal(o, {0, 0});
    auto b = engine::PointerGeometry::screenToLocal(o, {100, 100});
    EXPECT_TRUE(a && b);
    return {(local.x - a->x) * 100 / (b->x - a->x), (local.y - a->y) * 100 / (b->y - a->y)};
  }
  // Editor units (the surface's space, 720 wide, y up, from its middle) to screen pixels.
  engine::Vec2 editor(engine::Vec2 p) {
    return screenOf(TextControll::instance->_RawImage->object(), p);
  }
  // Fingers along paths of screen pixels, one point a frame: down on the first, up after the last.
  void fingers(const std::vector<std::vector<engine::Vec2>>& paths) {
    std::size_t steps = 0;
    for (auto& p : paths) steps = std::max(steps, p.size());
    for (std::size_t s = 0; s <= steps; ++s) {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& p = paths[i];
        const engine::Vec2 at = p[std::min(s, p.size() - 1)];
        core->touches().feed(static_cast<int>(i + 1),
                             s == steps ? engine::TouchPhase::Ended
                             : s == 0   ? engine::TouchPhase::Began
                                        : engine::TouchPhase::Moved,
                             at);
      }
      core->step();
    }
  }
  void tap(const engine::Object& o) { fingers({{screenOf(o)}}); }
  // One finger from editor point `from` to `to` in straight steps.
  void drag(engine::Vec2 from, engine::Vec2 to, int steps = 12) {
    std::vector<engine::Vec2> path;
    for (int k = 0; k <= steps; ++k) {
      const float f = static_cast<float>(k) / steps;
      path.push_back(editor({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}));
    }
    fingers({path});
  }
  // Two fingers about editor point `at`, spreading to `scale` times their distance and turning by
  // `degrees`; as a hand does, they first go well past the recognisers' start (spread and turn)
  // and then to where they end, so a small change is made too.
  void pinch(engine::Vec2 at, float scale, float degrees, float reach = 40) {
    std::vector<engine::Vec2> a, b;
    for (int k = 0; k <= 24; ++k) {
      const float f = k <= 8 ? k / 8.0f : (k - 8) / 16.0f;
      const float s = k <= 8 ? 1 + 0.4f * f : 1.4f + (scale - 1.4f) * f;
      const float turn = k <= 8 ? 6 * f : 6 + (degrees - 6) * f;
      const float r = reach * s;
      const float angle = turn * 3.14159265f / 180;
      const engine::Vec2 d{r * std::cos(angle), r * std::sin(angle)};
      a.push_back(editor({at.x - d.x, at.y - d.y}));
      b.push_back(editor({at.x + d.x, at.y + d.y}));
    }
    fingers({a, b});
  }
  static float zTurn(const engine::Object& o) {
    const engine::Quat q = o.transform().localRotation();
    return 2 * std::atan2(q.z, q.w) * 180 / 3.14159265f;
  }
};

constexpr float kTol = 1e-3f;

bool near(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) < kTol && std::abs(a.g - b.g) < kTol && std::abs(a.b - b.b) < kTol &&
         std::abs(a.a - b.a) < kTol;
}

TEST(HtmlColor, EveryFormTheHostSendsParsesAndAnythingElseDoesNot) {
  struct Case {
    const char* text;
    std::optional<engine::Color> colour;
  };
  const Case cases[] = {
      {"#F80", engine::Color{1, 0.53333f, 0, 1}},
      {"#f808", engine::Color{1, 0.53333f, 0, 0.53333f}},
      {"#FF8800", engine::Color{1, 0.53333f, 0, 1}},
      {"#ff880080", engine::Color{1, 0.53333f, 0, 0.50196f}},
      {"red", engine::Color{1, 0, 0, 1}},
      {"cyan", engine::Color{0, 1, 1, 1}},
      {"transparent", engine::Color{0, 0, 0, 0}},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#12345", std::nullopt},
      {"#GG0000", std::nullopt},
      {"FF0000", std::nullopt},
      {"Red", std::nullopt},
      {" #FF0000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<engine::Color> got = engine::parseHtmlColor(c.text);
    ASSERT_EQ(got.has_value(), c.colour.has_value());
    if (got) {
      EXPECT_TRUE(near(*got, *c.colour));
    }
  }
}

// Value in, property out, for every styling message, on the second of two overlays made from the
// same style: the first keeps its look and its material, and so does the style's own.
TEST_F(Editor, EachStylingMessageChangesTheCurrentOverlayOnACopyOfItsMaterial) {
  loadTemplate();
  addText();
  addText();
  ASSERT_EQ(texts()._EditableText.size(), 2u);
  const fs::path pattern = kContent / "photos" / "square.jpg";
  const fs::path font = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
  using T = engine::UiTextMesh;
  struct Case {
    const char* method;
    std::string arg;
    std::function<void(T&, engine::Object& holder)> check;
  };
  const Case cases[] = {
      {"OnTextColorChange", "#FF0000?#0000FF",
       [](T& t, engine::Object&) {
         EXPECT_TRUE(t.enableVertexGradient);
         EXPECT_TRUE(near(t.color, {1, 1, 1, 1}));
         EXPECT_TRUE(near(t.topLeftColor, {1, 0, 0, 1}) && near(t.topRightColor, {1, 0, 0, 1}));
         EXPECT_TRUE(near(t.bottomLeftColor, {0, 0, 1, 1}) &&
                     near(t.bottomRightColor, {0, 0, 1, 1}));
       }},
      {"OnTextColorChange", "#0F0",
       [](T& t, engine::Object&) {
         EXPECT_FALSE(t.enableVertexGradient);
         EXPECT_TRUE(near(t.color, {0, 1, 0, 1}));
       }},
      {"OnTextColorChange", "orange",
       [](T& t, engine::Object&) {
         EXPECT_TRUE(near(t.color, {1, 165 / 255.0f, 0, 1}));
       }},
      {"OnTextColorChange", "#00FF0080",
       [](T& t, engine::Object&) { EXPECT_NEAR(t.color.a, 128 / 255.0f, kTol); }},
      {"OnTextColorChange", "not a colour",
       [](T& t, engine::Object&) {
         EXPECT_TRUE(near(t.color, {0, 0, 0, 0}));
       }},
      {"OnTextColorChange", "#123",
       [](T& t, engine::Object&) {
         EXPECT_TRUE(near(t.color, {0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1}));
       }},
      {"TextTransparency", "50",
       [](T& t, engine::Object&) {
         EXPECT_NEAR(t.color.a, 0.5f, kTol);
         EXPECT_NEAR(t.color.r, 0x11 / 255.0f, kTol);  // the colour stays
       }},
      {"LetterSpace", "12", [](T& t, engine::Object&) { EXPECT_EQ(t.characterSpacing, 12); }},
      {"LetterSpace", "40000", [](T& t, engine::Object&) { EXPECT_EQ(t.characterSpacing, 12); }},
      {"TextAlignment", "left",
       [](T& t, engine::Object&) { EXPECT_EQ(t.alignment, engine::TextMeshAlign::Left); }},
      {"TextAlignment", "middle",
       [](T& t, engine::Object&) { EXPECT_EQ(t.alignment, engine::TextMeshAlign::Left); }},
      {"TextAlignment", "right",
       [](T& t, engine::Object&) { EXPECT_EQ(t.alignment, engine::TextMeshAlign::Right); }},
      // The style is bold: B clears it, I then makes it italic alone, B makes it bold alone.
      {"TextBIU", "B", [](T& t, engine::Object&) { EXPECT_FALSE(t.bold); }},
      {"TextBIU", "I", [](T& t, engine::Object&) { EXPECT_TRUE(t.italic && !t.bold); }},
      {"TextBIU", "B", [](T& t, engine::Object&) { EXPECT_TRUE(t.bold && !t.italic); }},
      {"TextBIU", "U", [](T& t, engine::Object&) { EXPECT_TRUE(t.underline && !t.bold); }},
      {"TextBIU", "U", [](T& t, engine::Object&) { EXPECT_FALSE(t.underline || t.bold); }},
      {"Shadowoffset", "30",
       [](T& t, engine::Object&) {
         const engine::TextMaterial* m = t.activeTextMaterial();
         EXPECT_TRUE(m->underlayOn);
         EXPECT_EQ(m->underlayOffset, (engine::Vec2{1, -1}));
         EXPECT_NEAR(m->underlayDilate, 0.3f, kTol);
       }},
      {"ShadowSoftness", "40",
       [](T& t, engine::Object&) {
         EXPECT_NEAR(t.activeTextMaterial()->underlaySoftness, 0.4f, kTol);
         EXPECT_NEAR(t.activeTextMaterial()->underlayDilate, 0.3f, kTol);
       }},
      {"ShadowColor", "#00000080",
       [](T& t, engine::Object&) {
         EXPECT_TRUE(near(t.activeTextMaterial()->underlayColor, {0, 0, 0, 128 / 255.0f}));
       }},
      {"TextPatten", pattern.string(),
       [](T& t, engine::Object&) {
         EXPECT_NE(t.activeTextMaterial()->faceTexture, nullptr);
         EXPECT_TRUE(near(t.color, {1, 1, 1, 1}));
         EXPECT_FALSE(t.enableVertexGradient);
       }},
      {"OnTextColorChange", "#FFFFFF",  // a colour after a pattern takes the pattern away
       [](T& t, engine::Object&) { EXPECT_EQ(t.activeTextMaterial()->faceTexture, nullptr); }},
      {"ChangeTTF", font.string(),
       [](T& t, engine::Object&) {
         ASSERT_NE(t.font, nullptr);
         // The look is kept: the shadow set above is still there.
         EXPECT_TRUE(t.activeTextMaterial()->underlayOn);
         EXPECT_NEAR(t.activeTextMaterial()->underlaySoftness, 0.4f, kTol);
       }},
      {"Zoom", "15",
       [](T&, engine::Object& h) {
         EXPECT_EQ(h.transform().localScale(), (engine::Vec3{1.5f, 1.5f, 1.5f}));
       }},
      {"Rotate", "90", [](T&, engine::Object& h) { EXPECT_NEAR(zTurn(h), 90, 0.01); }},
      {"XPosition", "120",
       [](T&, engine::Object& h) {
         EXPECT_EQ(h.transform().localPosition(), (engine::Vec3{120, 0, 0}));
       }},
      {"YPosition", "-80",
       [](T&, engine::Object& h) {
         EXPECT_EQ(h.transform().localPosition(), (engine::Vec3{120, -80, 0}));
       }},
      {"Zoom", "wide",  // not a number: nothing changes
       [](T&, engine::Object& h) {
         EXPECT_EQ(h.transform().localScale(), (engine::Vec3{1.5f, 1.5f, 1.5f}));
       }},
  };
  T& first = styled(0);
  const std::shared_ptr<engine::TextMaterial> firstLook = first.fontSharedMaterial;
  const engine::TextMaterial styleLook = *firstLook;  // the values the style bundle gave
  const engine::Color firstColour = first.color;
  engine::Object& holder = *texts()._EditTextChildParentList.at(1);
  engine::Object& button = *texts()._EditTextOutline.at(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << " " << c.arg);
    const engine::TextMaterial* before = styled(1).activeTextMaterial();
    send("LoadText", c.method, c.arg);
    frames(1);
    c.check(styled(1), holder);
    const std::string m = c.method;
    if (m == "OnTextColorChange" || m == "TextPatten" || m == "ChangeTTF" ||
        m.rfind("Shadow", 0) == 0) {
      EXPECT_NE(styled(1).activeTextMaterial(), before) << "changed in place";
    }
    EXPECT_EQ(first.fontSharedMaterial, firstLook);
    EXPECT_TRUE(near(first.color, firstColour));
    EXPECT_FALSE(firstLook->underlayOn || firstLook->faceTexture);
    EXPECT_TRUE(near(firstLook->outlineColor, styleLook.outlineColor));
  }
  // The selection button turns, moves and grows with its holder.
  EXPECT_NEAR(zTurn(button), 90, 0.01);
  EXPECT_EQ(button.transform().localPosition(), (engine::Vec3{120, -80, 0}));
  EXPECT_NEAR(button.transform().rectSize().x, texts().btnSize.at(1).x * 1.5f, 0.01);
}

TEST_F(Editor, WithoutAnOverlayStylingChangesNothingAndNeedsNoTemplate) {
  const char* messages[][2] = {{"OnTextColorChange", "#FF0000"},
                               {"TextTransparency", "5"},
                               {"TextBIU", "B"},
                               {"ShadowColor", "red"},
                               {"Zoom", "20"},
                               {"XPosition", "5"}};
  for (auto& m : messages) send("LoadText", m[0], m[1]);
  frames(2);
  EXPECT_TRUE(texts()._EditableText.empty());
  EXPECT_EQ(count("openTextController"), 0);
}

// The panel as the user types into it: Text from the host, letters into the core's own input
// field, Next tapped; then the overlay's button: tap to select, Edit, Delete.
TEST_F(Editor, AddingTypingSelectingEditingAndDeletingKeepTheListsInStep) {
  loadTemplate();
  int y = -300;
  for (const char* style : {"style_sunset", "style_headline", "style_arabic"}) {
    const int opened = count("openTextController");
    send("TextControll", "AddText", bundle(style));
    ASSERT_TRUE(stepUntil([&] { return texts().EditTextpanal->activeSelf(); }));
    engine::InputField& input = *texts().TempStringInput;
    EXPECT_EQ(input.text, "Enter Text");  // the hint, shown on the panel's text
    input.setText("");                    // as the user clears the field
    engine::EventSystem::current()->feedText(std::string("Hi ") + style);
    frames(1);
    EXPECT_EQ(orvel::getText(styleTextOf(texts()._CurrentTextObject.get())),
              std::string("Hi ") + style);
    tap(*texts().EditTextpanal->findChild("NextButton"));
    ASSERT_TRUE(stepUntil([&] { return count("openTextController") > opened; }));
    EXPECT_FALSE(texts().EditTextpanal->activeSelf());
    send("LoadText", "YPosition", std::to_string(y));  // apart, so each button can be tapped
    frames(1);
    y += 300;
  }
  EXPECT_EQ(lastArg("openTextController"), "2");
  LoadText& t = texts();
  for (auto* list : {&t._EditTextList, &t._EditTextChildParentList, &t._EditTextOutline})
    EXPECT_EQ(list->size(), 3u);
  EXPECT_EQ(t._TextString,
            (std::vector<std::string>{"Hi style_sunset", "Hi style_headline", "Hi style_arabic"}));
  EXPECT_EQ(t._EditableText.size(), 3u);
  // Tapping the first overlay's button selects it: the host is told its index.
  tap(*t._EditTextOutline[0]);
  EXPECT_EQ(TextControll::instance->_CurrentTextIndex, 0);
  EXPECT_EQ(lastArg("getStickerIndex"), "0");
  // The host's texts for the selected overlay.
  send("EditStickerTextData", "EditStickerText", R"({"Bdate":"","Bmonth":"","data":["Anna"]})");
  frames(1);
  EXPECT_EQ(t._TextString[0], "Anna");
  EXPECT_EQ(orvel::getText(&styled(0)), "Anna");
  // Delete overlay 1 by its button's delete control: the former 2 is 1 in every list.
  tap(*t._EditTextOutline[1]);
  engine::UiTextMesh* third = &styled(2);
  tap(*t._EditTextOutline[1]->findChild("Outline/Delete"));
  frames(1);
  for (auto* list : {&t._EditTextList, &t._EditTextChildParentList, &t._EditTextOutline})
    EXPECT_EQ(list->size(), 2u);
  EXPECT_EQ(t._TextString, (std::vector<std::string>{"Anna", "Hi style_arabic"}));
  EXPECT_EQ(&styled(1), third);
  EXPECT_EQ(count("closeTextController"), 1);
  // Edit overlay 1 through the panel: its text comes back into the panel and goes back at Next.
  tap(*t._EditTextOutline[1]);
  tap(*t._EditTextOutline[1]->findChild("Outline/Edit"));
  EXPECT_TRUE(t.EditTextpanal->activeSelf());
  EXPECT_TRUE(t.isEditText);
  EXPECT_EQ(count("EditTextUIHide"), 1);
}

// The panel's style buttons, tapped while typing a new text and while editing one: each reaches
// its message on the text in the panel, the typed words stay, and Next places that text.
TEST_F(Editor, ThePanelsStyleButtonsRestyleTheTextBeingTyped) {
  loadTemplate();
  send("TextControll", "AddText", bundle("style_sunset"));
  ASSERT_TRUE(stepUntil([&] { return texts().EditTextpanal->activeSelf(); }));
  texts().TempStringInput->setText("");
  engine::EventSystem::current()->feedText("Hi Anna");
  frames(1);
  engine::Object& panel = *texts().EditTextpanal;
  auto typed = [&]() -> engine::UiTextMesh& {
    engine::UiTextMesh* t = styleTextOf(texts()._CurrentTextObject.get());
    EXPECT_NE(t, nullptr);
    return *t;
  };
  using T = engine::UiTextMesh;
  struct Case {
    const char* button;
    std::function<void(T&)> check;
  };
  const Case cases[] = {
      {"LayoutGold",
       [](T& t) {
         EXPECT_TRUE(t.bold && t.enableVertexGradient && !t.italic);
         EXPECT_TRUE(near(t.topLeftColor, {1, 0.92f, 0.55f, 1}));
       }},
      {"LayoutMint",
       [](T& t) {
         EXPECT_TRUE(t.italic && !t.bold && !t.enableVertexGradient);
         EXPECT_TRUE(near(t.color, {0.6f, 1, 0.82f, 1}));
       }},
      {"LayoutInk", [](T& t) { EXPECT_TRUE(t.underline && !t.italic); }},
      {"StyleCalm",
       [](T& t) {
         EXPECT_TRUE(t.italic);
         EXPECT_TRUE(near(t.color, {0.72f, 0.88f, 1, 1}));
         EXPECT_EQ(t.characterSpacing, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    tap(*panel.findChild(std::string("StyleButtons/") + c.button));
    c.check(typed());
    EXPECT_EQ(typed().text, "Hi Anna");
    EXPECT_EQ(count("LoadFailed"), 0);
  }
  tap(*panel.findChild("NextButton"));
  ASSERT_TRUE(stepUntil([&] { return count("openTextController") > 0; }));
  ASSERT_EQ(texts().count(), 1u);
  EXPECT_EQ(texts()._TextAssetList[0]->root()->name(), "CalmText");
  EXPECT_EQ(texts()._TextString[0], "Hi Anna");
  EXPECT_TRUE(near(styled(0).color, {0.72f, 0.88f, 1, 1}));
  // Edit it: the panel has its words; another style, Next, and it is still the one overlay.
  tap(*texts()._EditTextOutline[0]);
  tap(*texts()._EditTextOutline[0]->findChild("Outline/Edit"));
  ASSERT_TRUE(panel.activeSelf());
  EXPECT_EQ(texts().TempStringInput->text, "Hi Anna");
  tap(*panel.findChild("StyleButtons/StyleGlow"));
  tap(*panel.findChild("NextButton"));
  frames(1);
  EXPECT_FALSE(panel.activeSelf());
  ASSERT_EQ(texts().count(), 1u);
  EXPECT_EQ(texts()._TextAssetList[0]->root()->name(), "DefaultText");
  EXPECT_TRUE(styled(0).enableVertexGradient && styled(0).bold);
  EXPECT_EQ(styled(0).text, "Hi Anna");
  EXPECT_EQ(texts()._EditTextList[0]->parent(), texts()._EditTextChildParentList[0].get());
}

TEST_F(Editor, TheDefaultTextNeedsNoBundle) {
  loadTemplate();
  const int opened = count("openTextController");
  send("LoadText", "LoadDefaultText", "");
  frames(1);
  EXPECT_TRUE(texts().EditTextpanal->activeSelf());
  send("LoadText", "NEXT_EditText", "");
  ASSERT_TRUE(stepUntil([&] { return count("openTextController") > opened; }));
  ASSERT_EQ(texts().count(), 1u);
  EXPECT_EQ(texts()._TextString[0], "Enter Text");
  send("LoadText", "OnTextColorChange", "#00FF00");
  frames(1);
  EXPECT_TRUE(near(styled(0).color, {0, 1, 0, 1}));
}

TEST_F(Editor, TheSameStickerTwiceReadsItsFileOnceAndClearingLeavesNothing) {
  loadTemplate();
  const fs::path copy = dir / "sticker_star.bundle";
  fs::copy_file(bundle("sticker_star"), copy);
  addSticker(copy.string());
  fs::remove(copy);  // the second one can only come from the bundle kept open
  addSticker(copy.string());
  StickerManager& s = stickers();
  ASSERT_EQ(s.count(), 2u);
  EXPECT_EQ(s.stickertList[0], s.stickertList[1]);
  EXPECT_NE(s.stickerChildParentList[0].get(), s.stickerChildParentList[1].get());
  EXPECT_NE(s.stickerOutline[0].get(), s.stickerOutline[1].get());
  EXPECT_EQ(orvel::ExportController::instance->_AssetBundleStores.size(), 1u);
  EXPECT_EQ(count("LoadFailed"), 0);
  // A file that is not there, once nothing keeps it, is told to the host.
  send("StickerManager", "AddSticker", (dir / "missing.bundle").string());
  ASSERT_TRUE(stepUntil([&] { return count("LoadFailed") > 0; }));
  EXPECT_EQ(s.count(), 2u);
  // Deleting sticker 0 leaves the other at 0; the export writes one record.
  drag({0, 0}, {200, 300});  // the second, on top, out of the way
  tap(*s.stickerOutline[0]);
  tap(*s.stickerOutline[0]->findChild("Outline/Delete"));
  frames(1);
  ASSERT_EQ(s.count(), 1u);
  EXPECT_NEAR(s.stickerChildParentList[0]->transform().localPosition().x, 200, 1);
  TextControll::instance->ExportStickerPos();
  EXPECT_EQ(orvel::ShowToast::instance->StickerData.size(), 1u);
  engine::Object* parent = s.stickerParent.get();
  s.CleareStickerData();
  frames(1);
  EXPECT_EQ(s.count(), 0u);
  EXPECT_TRUE(s.stickertList.empty() && s.stickerOutline.empty() && s.stickerBtnSize.empty());
  EXPECT_EQ(parent->childCount(), 0u);
  EXPECT_EQ(s._MoveButtonParant->childCount(), texts()._EditTextOutline.size());
  TextControll::instance->ExportStickerPos();
  EXPECT_TRUE(orvel::ShowToast::instance->StickerData.empty());
}

// Fingers on the screen move what its button selected, and only that.
TEST_F(Editor, FingersDragPinchAndTurnTheSelectedTextAndStickerOnly) {
  loadTemplate();
  addText();
  send("LoadText", "YPosition", "-300");
  frames(1);
  addSticker(bundle("sticker_heart"));
  engine::Object& text = *texts()._EditTextChildParentList[0];
  engine::Object& heart = *stickers().stickerChildParentList[0];
  // The sticker: dragged from the middle, then pinched and turned where it is.
  drag({0, 0}, {150, 200});
  EXPECT_NEAR(heart.transform().localPosition().x, 150, 1);
  EXPECT_NEAR(heart.transform().localPosition().y, 200, 1);
  pinch({150, 200}, 1.5f, 30);
  EXPECT_NEAR(heart.transform().localScale().x, 1.5f, 0.02);
  EXPECT_NEAR(zTurn(heart), 30, 0.5);
  EXPECT_EQ(text.transform().localPosition(), (engine::Vec3{0, -300, 0}));
  EXPECT_EQ(text.transform().localScale(), engine::Vec3::one());
  // The text: its button is where the text is.
  drag({0, -300}, {-100, -350});
  EXPECT_NEAR(text.transform().localPosition().x, -100, 1);
  EXPECT_NEAR(text.transform().localPosition().y, -350, 1);
  pinch({-100, -350}, 0.8f, -20);
  EXPECT_NEAR(text.transform().localScale().x, 0.8f, 0.02);
  EXPECT_NEAR(zTurn(text), -20, 0.5);
  EXPECT_NEAR(heart.transform().localPosition().x, 150, 1);
  EXPECT_NEAR(heart.transform().localScale().x, 1.5f, 0.02);
  // Its outline follows: placed and turned as the holder, sized by its scale.
  engine::Object& button = *texts()._EditTextOutline[0];
  EXPECT_NEAR(button.transform().localPosition().x, -100, 1);
  EXPECT_NEAR(zTurn(button), -20, 0.5);
  // Fingers on nothing move nothing.
  const engine::Vec3 before = text.transform().localPosition();
  drag({300, 500}, {200, 400});
  EXPECT_EQ(text.transform().localPosition(), before);
}

// A tap beside the selection deselects it; with nothing selected a tap reaches the preview.
TEST_F(Editor, ATapBesideTheSelectionDeselectsAndThenATapPausesThePreview) {
  loadTemplate();
  addSticker(bundle("sticker_star"));
  engine::Object* outline = stickers().stickerOutline[0]->findChild("Outline");
  ASSERT_TRUE(outline->activeSelf());
  frames(1);
  fingers({{editor({200, -300})}});
  EXPECT_FALSE(outline->activeSelf());
  EXPECT_FALSE(stickers()._SelectedEditText);
  EXPECT_FALSE(orvel::SettingController::instance->_IsPaused);
  frames(1);
  fingers({{editor({200, -300})}});
  frames(2);
  EXPECT_TRUE(orvel::SettingController::instance->_IsPaused);
}

// On a user video, fingers on the preview move its picture (and only within the limits); the
// touch view the export reads follows it; a tap still pauses the preview.
TEST_F(Editor, FingersOnAUserVideoMoveItsPictureAndATapStillPauses) {
  orvel::UserData r;
  r.IsVideo = "1";
  r.VideoPath = (kContent / "videos" / "portrait.mp4").string();
  r.videoStartPosition = "0";
  r.videoEndPosition = "2000";
  r.CurrentSize = "0";
  send("TemplateLoader", "LoadWholeData", orvel::toJson(r));
  ASSERT_TRUE(stepUntil([&] { return count("TemplateLoaded") > 0; }));
  frames(2);
  engine::Object& picture = orvel::SelectVideo::instance->_SetOriginal->object();
  engine::Object& view = *texts().VideoTouchView;
  drag({0, 0}, {120, -80});
  EXPECT_NEAR(picture.transform().localPosition().x, 120, 1);
  EXPECT_NEAR(picture.transform().localPosition().y, -80, 1);
  auto paused = [] {
    return orvel::SettingController::instance->world()->clock().timeScale() == 0;
  };
  EXPECT_FALSE(paused());  // a drag is no tap
  pinch({120, -80}, 0.05f, 20);
  EXPECT_NEAR(picture.transform().localScale().x, MovementManager::kMinVideoScale, 1e-4);
  EXPECT_NEAR(zTurn(picture), 20, 0.5);
  EXPECT_EQ(view.transform().localPosition(), picture.transform().localPosition());
  EXPECT_EQ(view.transform().localScale(), picture.transform().localScale());
  TextControll::instance->exportVideoPosition();
  const orvel::ExportController& ec = *orvel::ExportController::instance;
  EXPECT_NEAR(ec.Video_Position.x, 120, 1);
  EXPECT_NEAR(ec.Video_localScale.x, MovementManager::kMinVideoScale, 1e-4);
  // Once the fingers are up the picture is let go: fingers on it later move it again, not before.
  EXPECT_EQ(MovementManager::instance->Video_MovementOBJ.get(), nullptr);
  fingers({{editor({0, 300})}});
  frames(2);
  EXPECT_TRUE(paused());
  EXPECT_NEAR(picture.transform().localPosition().x, 120, 1);
}

// The editor's aspects bring buttons (and their overlays) outside the new surface back inside.
TEST_F(Editor, AnotherEditorAspectPullsOverlaysInside) {
  loadTemplate();
  addText();
  struct Case {
    const char* flag;
    float x, y;                // placed at
    float expectX, expectY;    // after the aspect
    float surfaceW, surfaceH;  // the editor surface
  };
  for (Case c :
       {Case{"2", 400, -100, 280, -100, 720, 720}, Case{"2", 0, -500, 0, -280, 720, 720},
        Case{"0", -500, 300, -280, 300, 720, 1280}, Case{"1", -500, 400, -500, 280, 1280, 720}}) {
    SCOPED_TRACE(::testing::Message() << c.flag << " " << c.x << "," << c.y);
    send("LoadText", "XPosition", std::to_string(c.x));
    send("LoadText", "YPosition", std::to_string(c.y));
    send("TextControll", "StickerRenderTexture", c.flag);
    frames(1);
    const engine::Vec3 p = texts()._EditTextChildParentList[0]->transform().localPosition();
    EXPECT_NEAR(p.x, c.expectX, 0.01);
    EXPECT_NEAR(p.y, c.expectY, 0.01);
    EXPECT_EQ(texts()._EditTextOutline[0]->transform().localPosition(), p);
    EXPECT_EQ(orvel::ShowToast::instance->_SizeFlag, std::stoi(c.flag));
    EXPECT_FLOAT_EQ(MovementManager::instance->maxXPosition, 0.45f * c.surfaceW);
    EXPECT_FLOAT_EQ(MovementManager::instance->maxYPosition, 0.45f * c.surfaceH);
  }
}

// The composition's aspect lays the editor out by itself, 4:5 too (no editor flag names it); a
// text or sticker added then keeps it.
TEST_F(Editor, TheEditorFollowsTheCompositionIntoItsAspect) {
  loadTemplate();
  addText();
  send("LoadText", "YPosition", "-500");
  send("SettingController", "ChangeCanvas", "1");
  ASSERT_TRUE(stepUntil([&] { return count("TemplateLoaded") > 1; }));
  frames(2);
  engine::Object& text = *texts()._EditTextChildParentList[0];
  auto surface = [] { return TextControll::instance->_RawImage->transform().rectSize(); };
  EXPECT_EQ(surface(), (engine::Vec2{720, 900}));
  EXPECT_NEAR(text.transform().localPosition().y, -370, 0.01);
  EXPECT_EQ(texts()._EditTextOutline[0]->transform().localPosition(),
            text.transform().localPosition());
  addSticker(bundle("sticker_star"));
  EXPECT_EQ(surface(), (engine::Vec2{720, 900}));
  // The fingers stop at the picture's bounds, not the portrait ones.
  drag({0, 0}, {0, -700});
  EXPECT_NEAR(stickers().stickerChildParentList[0]->transform().localPosition().y, -405, 1);
}

TEST_F(Editor, TouchLimitsHoldAtTheirEdges) {
  loadTemplate();
  addSticker(bundle("sticker_star"));
  engine::Object& star = *stickers().stickerChildParentList[0];
  MovementManager& m = *MovementManager::instance;
  EXPECT_FLOAT_EQ(m.maxXPosition, 324);
  EXPECT_FLOAT_EQ(m.maxYPosition, 576);
  struct Case {
    float scale;     // pinched to, from 1
    float expected;  // scale that results
  };
  for (Case c : {Case{4.5f, 3.5f}, Case{0.3f, 0.5f}, Case{1.2f, 1.2f}}) {
    SCOPED_TRACE(c.scale);
    star.transform().setLocalScale(engine::Vec3::one());
    pinch({0, 0}, c.scale, 0, 30);
    EXPECT_NEAR(star.transform().localScale().x, c.expected, 0.02);
    EXPECT_NEAR(star.transform().localScale().y, c.expected, 0.02);
  }
  star.transform().setLocalScale(engine::Vec3::one());
  struct Drag {
    engine::Vec2 to;
    engine::Vec2 expected;
  };
  engine::Vec2 at{0, 0};
  for (Drag d : {Drag{{500, 0}, {324, 0}}, Drag{{-300, 0}, {-300, 0}},
                 Drag{{-300, 700}, {-300, 576}}, Drag{{-400, -700}, {-324, -576}}}) {
    drag(at, d.to);
    SCOPED_TRACE(::testing::Message() << d.to.x << "," << d.to.y);
    EXPECT_NEAR(star.transform().localPosition().x, d.expected.x, 1);
    EXPECT_NEAR(star.transform().localPosition().y, d.expected.y, 1);
    at = d.expected;
  }
}

TEST_F(Editor, EditTextFillsTheParticlesSlotsSurvivesAnAspectChangeAndResumes) {
  loadTemplate();
  auto slots = [] {
    auto* p = orvel::SettingController::instance->_CurrentParticle.get();
    auto* data = p ? p->getComponent<orvel::ParticleData>() : nullptr;
    std::vector<std::string> out;
    if (data)
      for (auto& slot : data->EditableText)
        for (auto& t : slot._Lettrix) out.push_back(orvel::getText(t.get()));
    return out;
  };
  // One entry for two slots: the UI texts go first and this template has none, so the stop at
  // the second slot leaves every text-mesh text as it was; the export state has the record.
  send("SelectText", "EditText", R"({"_myTextData_particle": {"data": ["Only"]}})");
  frames(1);
  std::vector<std::string> got = slots();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "Happy Birthday");
  EXPECT_EQ(got[3], "With love");
  EXPECT_EQ(orvel::ExportController::instance->_myTextData_particle.data,
            (std::vector<std::string>{"Only"}));
  // A paused preview plays again once every slot has its text.
  send("TemplateLoader", "pauseAndPlayPreview", "");
  frames(2);
  ASSERT_TRUE(orvel::SettingController::instance->_IsPaused);
  send("SelectText", "EditText", R"({"_myTextData_particle": {"data": ["Dear Anna", "Ben"]}})");
  frames(3);
  EXPECT_FALSE(orvel::SettingController::instance->_IsPaused);
  EXPECT_EQ(slots(),
            (std::vector<std::string>{"Dear Anna", "Dear Anna", "Dear Anna", "Ben", "Ben", "Ben"}));
  EXPECT_EQ(orvel::ExportController::instance->_myTextData_particle.data,
            (std::vector<std::string>{"Dear Anna", "Ben"}));
  // Another aspect reloads the template: the user's texts come back on the new particle.
  send("SettingController", "ChangeCanvas", "2");
  ASSERT_TRUE(stepUntil([&] { return count("TemplateLoaded") > 1; }));
  frames(3);
  EXPECT_EQ(slots().front(), "Dear Anna");
  EXPECT_EQ(slots().back(), "Ben");
  // A record that does not parse changes nothing.
  send("SelectText", "EditText", "{not json");
  frames(1);
  EXPECT_EQ(slots().front(), "Dear Anna");
}

}  // namespace
