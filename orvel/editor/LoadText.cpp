/*
 * Keeps the text overlays in lists aligned by index (holder, text object, selection button, style
 * template, string, button size), with TextControll's _CurrentTextIndex naming the entry that
 * styling requests change. A panel session begins in openPanel or LoadDefaultText, where
 * EditTextSet makes a text inside the panel. NEXT_EditText then moves that text under a holder and
 * adds or updates the list entries, while DeleteTextEdit closes the panel without adding any. g_
 * is the text in the panel, and isEditText tells an overlay being edited from a new one.
 */
#include "orvel/editor/LoadText.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/core/HtmlColor.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/image/ImageDecoder.h"
#include "engine/media/AudioSource.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Texture.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/UiTextMesh.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/Placement.h"
#include "orvel/core/TextAccess.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/EditorLists.h"
#include "orvel/editor/EditorPlayback.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/editor/TextControll.h"
#include "orvel/export/EditTextData.h"
#include "orvel/preview/TemplateLoader.h"

namespace sticker::EditText {

// Set in awake and cleared in onDestroy, so users such as the style buttons have to test it for
// null.
LoadText* LoadText::instance = nullptr;

namespace {

// Gives 0 without a TextControll and passes a negative index through, so the result has to be
// checked against a list before use. Callers test it, clamp it to 0, or cast it to size_t, where a
// negative value is larger than any list.
int currentIndex() {
  return TextControll::instance ? TextControll::instance->_CurrentTextIndex : 0;
}

// Throws instead of falling back to a default. The callers convert before they touch the overlay,
// so a bad value leaves it as it was.
double number(const char* request, const std::string& value) {
  std::optional<double> v = engine::parseDouble(value);
  if (!v) throw std::invalid_argument(engine::cat(request, ": '", value, "' is not a number"));
  return *v;
}

// A colour as the host writes it; one that does not parse is transparent black, said in the log.
engine::Color colour(const char* request, const std::string& value) {
  if (std::optional<engine::Color> c = engine::parseHtmlColor(value)) return *c;
  engine::log::warning(
      engine::cat(request, ": '", value, "' is not a colour; applied as transparent black"));
  return {0, 0, 0, 0};
}

// Deselects every overlay and sticker (the host's RawImageClick).
void deselectAll() {
  if (auto* c = TextControll::instance) c->RawImageClick();
}

// The overlay's visible style text (plain or text-mesh) and its preferred size.
std::string styleString(engine::Object* textObject) {
  if (auto* t = styleTextOf(textObject)) return t->text;
  // A plain UiText is looked for only when styleTextOf finds no text-mesh text; with neither, the
  // string is empty.
  if (textObject)
    if (auto* plain = textObject->getComponentInChildren<engine::UiText>()) return plain->text;
  return {};
}

// Only text-mesh texts are measured. For others the result is an empty Vec2, which
// refreshButtonSize ignores because it takes a size only when x is above 0.
engine::Vec2 preferredSize(engine::Object* textObject) {
  if (auto* t = styleTextOf(textObject)) return t->preferredSize();
  return {};
}

}  // namespace

// Finds the one text that styling requests change. The first UiTextMesh among the _Lettrix entries
// of the first _Text group wins, with dynamic_cast passing over null entries and other types; only
// when there is none are the object's children searched.
engine::UiTextMesh* styleTextOf(engine::Object* textObject) {
  if (!textObject) return nullptr;
  if (auto* edit = textObject->getComponent<orvel::EditTextData>(); edit && !edit->_Text.empty())
    for (auto& ref : edit->_Text[0]._Lettrix)
      if (auto* t = dynamic_cast<engine::UiTextMesh*>(ref.get())) return t;
  return textObject->getComponentInChildren<engine::UiTextMesh>(true);
}

void TextList::reflect(engine::TypeBuilder<TextList>& t) {
  t.field("_TextMeshText", &TextList::_TextMeshText);
}

void LoadText::reflect(engine::TypeBuilder<LoadText>& t) {
  t.field("_EditTextParent", &LoadText::_EditTextParent)
      .field("_EditTextChildParent", &LoadText::_EditTextChildParent)
      .field("_MoveButtonPrefabe", &LoadText::_MoveButtonPrefabe)
      .field("_MoveButtonParant", &LoadText::_MoveButtonParant)
      .field("EditTextpanal", &LoadText::EditTextpanal)
      .field("EditableTextPerent", &LoadText::EditableTextPerent)
      .field("TempStringInput", &LoadText::TempStringInput)
      .field("VideoTouchView", &LoadText::VideoTouchView)
      .field("_DefaultText", &LoadText::_DefaultText)
      .field("HintText", &LoadText::HintText);
  // The bound methods that take an argument take a single std::string, so numbers, colours and
  // paths arrive as text and are converted inside each method. ChangeTextLayout and
  // EditTextStyleSet take C++ pointers and are reached through EditTextStyleButton instead.
  t.method("OnTextColorChange", &LoadText::OnTextColorChange)
      .method("TextTransparency", &LoadText::TextTransparency)
      .method("LetterSpace", &LoadText::LetterSpace)
      .method("TextAlignment", &LoadText::TextAlignment)
      .method("TextBIU", &LoadText::TextBIU)
      .method("Shadowoffset", &LoadText::Shadowoffset)
      .method("ShadowSoftness", &LoadText::ShadowSoftness)
      .method("ShadowColor", &LoadText::ShadowColor)
      .method("TextPatten", &LoadText::TextPatten)
      .method("ChangeTTF", &LoadText::ChangeTTF)
      .method("Zoom", &LoadText::Zoom)
      .method("Rotate", &LoadText::Rotate)
      .method("XPosition", &LoadText::XPosition)
      .method("YPosition", &LoadText::YPosition)
      .method("LoadDefaultText", &LoadText::LoadDefaultText)
      .method("Text_Edit", &LoadText::Text_Edit)
      .method("OnTextValueChange", &LoadText::OnTextValueChange)
      .method("NEXT_EditText", &LoadText::NEXT_EditText)
      .method("DeleteTextEdit", &LoadText::DeleteTextEdit)
      .method("RemoveAllSticker", &LoadText::RemoveAllSticker)
      .method("UpdateTextMaterial", &LoadText::UpdateTextMaterial);
}

void LoadText::awake() {
  instance = this;
  // The lambda captures `this`; keeping the step in the member reset_ ties it to the life of this
  // component.
  reset_ = orvel::ResetStep(orvel::ResetStage::Templates, "text overlays", [this] {
    // An aspect change reloads the template under the user's text overlays: they stay.
    if (auto* loader = orvel::TemplateLoader::instance; loader && loader->IsCanvasChange) return;
    RemoveAllSticker();
  });
}

void LoadText::onDestroy() {
  // The test matters when another LoadText has awoken in the meantime: instance then points to
  // that one and has to stay.
  if (instance == this) instance = nullptr;
}

// ---- The current overlay ----

engine::UiTextMesh* LoadText::currentOrNull() {
  // Null for an index outside the list and also for an entry whose text is gone. This reads
  // _EditableText, which gets its entry when a text is made in the panel, whereas the holder list
  // gets one only at Next, so the two differ in length while a new text is typed.
  const int i = currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= _EditableText.size()) return nullptr;
  return _EditableText[static_cast<std::size_t>(i)]._TextMeshText.get();
}

// For requests that cannot do without an overlay. Those that go through currentOrNull do nothing
// when there is none.
engine::UiTextMesh& LoadText::current(const char* request) {
  engine::UiTextMesh* t = currentOrNull();
  if (!t)
    throw std::out_of_range(engine::cat(request, ": there is no text overlay ", currentIndex(),
                                        " (", _EditableText.size(), " overlays)"));
  return *t;
}

// Once this has returned, currentIndex() is known to be 0 or more, which lets Rotate, XPosition
// and YPosition cast it to size_t directly.
engine::Object& LoadText::currentHolder(const char* request) {
  const int i = currentIndex();
  engine::Object* holder = i >= 0 && static_cast<std::size_t>(i) < _EditTextChildParentList.size()
                               ? _EditTextChildParentList[static_cast<std::size_t>(i)].get()
                               : nullptr;
  if (!holder)
    throw std::out_of_range(engine::cat(request, ": there is no text overlay ", i, " (",
                                        _EditTextChildParentList.size(), " overlays)"));
  return *holder;
}

template <typename F>
void LoadText::changeMaterial(engine::UiTextMesh& text, F&& change) {
  // Never the shared material in place: overlays made from the same style keep their look.
  const engine::TextMaterial* now = text.activeTextMaterial();
  // The copy starts from the active material, so successive requests add up: a shadow colour set
  // earlier is still there when the softness changes. A text without a material starts from a
  // default one.
  std::shared_ptr<engine::TextMaterial> copy =
      now ? now->copy() : std::make_shared<engine::TextMaterial>();
  change(*copy);
  text.fontSharedMaterial = std::move(copy);
}

// ---- Styling ----

void LoadText::OnTextColorChange(std::string colorCode) {
  engine::UiTextMesh& text = current("OnTextColorChange");
  // A picture set by TextPatten is taken off first, or it would stay on the face under the new
  // colour.
  changeMaterial(text, [](engine::TextMaterial& m) { m.faceTexture = nullptr; });
  // One colour, or two joined by '?': "#FF0000?#0000FF" puts red on the two top corners and blue
  // on the two bottom ones. Parts after the second are ignored.
  std::vector<std::string> parts = engine::split(colorCode, '?');
  if (parts.size() >= 2) {
    const engine::Color top = colour("OnTextColorChange", parts[0]);
    const engine::Color bottom = colour("OnTextColorChange", parts[1]);
    // This also sets alpha back to 1, so a transparency chosen earlier has to be sent again after
    // a colour change.
    text.color = {1, 1, 1, 1};
    text.enableVertexGradient = true;
    text.topLeftColor = text.topRightColor = top;
    text.bottomLeftColor = text.bottomRightColor = bottom;
  } else {
    // The corner colours stay stored in the text, so a gradient from an earlier request has to be
    // switched off for the single colour.
    text.enableVertexGradient = false;
    text.color = colour("OnTextColorChange", colorCode);
  }
}

void LoadText::TextTransparency(std::string alpha) {
  const double v = number("TextTransparency", alpha);
  // The value is a percentage: "40" gives an alpha of 0.4. It is part of text.color, so the next
  // colour request replaces it.
  if (auto* t = currentOrNull()) t->color.a = static_cast<float>(v / 100.0);
}

void LoadText::LetterSpace(std::string value) {
  std::optional<long long> v = engine::parseInt(value);
  // The value ends up in a float but has to fit a short: "40000" parses and is still refused. The
  // check comes before the overlay is looked up, so a bad value throws even when there is no
  // overlay.
  if (!v || *v < std::numeric_limits<short>::min() || *v > std::numeric_limits<short>::max())
    throw std::invalid_argument(
        engine::cat("LetterSpace: '", value, "' is not a whole number from -32768 to 32767"));
  if (auto* t = currentOrNull()) t->characterSpacing = static_cast<float>(*v);
}

void LoadText::TextAlignment(std::string alignment) {
  engine::UiTextMesh* t = currentOrNull();
  if (!t) return;
  // The match is exact and in lower case, so "Left" only gives the warning.
  if (alignment == "left")
    t->alignment = engine::TextMeshAlign::Left;
  else if (alignment == "center")
    t->alignment = engine::TextMeshAlign::Center;
  else if (alignment == "right")
    t->alignment = engine::TextMeshAlign::Right;
  else
    engine::log::warning(engine::cat("TextAlignment: '", alignment,
                                     "' is not left, center or right; nothing changed"));
}

void LoadText::TextBIU(std::string alignment) {
  engine::UiTextMesh* t = currentOrNull();
  if (!t) return;
  // A pointer to member picks the flag that the letter means, so the switching below is written
  // once for all three.
  bool engine::UiTextMesh::*bit = alignment == "B"   ? &engine::UiTextMesh::bold
                                  : alignment == "I" ? &engine::UiTextMesh::italic
                                  : alignment == "U" ? &engine::UiTextMesh::underline
                                                     : nullptr;
  if (!bit) {
    engine::log::warning(
        engine::cat("TextBIU: '", alignment, "' is not B, I or U; nothing changed"));
    return;
  }
  // Switching off and on are not symmetric. With bold and italic set, "B" leaves italic alone; a
  // second "B" then clears italic and leaves bold alone.
  if (t->*bit) {
    t->*bit = false;  // the other styles stay
  } else {
    t->bold = t->italic = t->underline = false;  // the style becomes that one alone
    t->*bit = true;
  }
}

void LoadText::Shadowoffset(std::string value) {
  const double v = number("Shadowoffset", value);
  if (auto* t = currentOrNull())
    changeMaterial(*t, [&](engine::TextMaterial& m) {
      // The value sets the dilate, not the offset, which is fixed at {1, -1}: "30" gives an
      // underlayDilate of 0.3.
      m.underlayOn = true;
      m.underlayOffset = {1, -1};
      m.underlayDilate = static_cast<float>(v / 100.0);
    });
}

void LoadText::ShadowSoftness(std::string value) {
  const double v = number("ShadowSoftness", value);
  if (auto* t = currentOrNull())
    changeMaterial(*t, [&](engine::TextMaterial& m) {
      // The shadow is switched on here too, so the shadow requests may come in any order. "50"
      // gives a softness of 0.5, and the dilate keeps its earlier value.
      m.underlayOn = true;
      m.underlayOffset = {1, -1};
      m.underlaySoftness = static_cast<float>(v / 100.0);
    });
}

void LoadText::ShadowColor(std::string value) {
  engine::UiTextMesh* t = currentOrNull();
  if (!t) return;
  // A colour that does not parse does not throw; it comes back as transparent black and is applied
  // as the shadow's colour. Offset, dilate and softness stay as they are.
  const engine::Color c = colour("ShadowColor", value);
  changeMaterial(*t, [&](engine::TextMaterial& m) {
    m.underlayOn = true;
    m.underlayColor = c;
  });
}

void LoadText::TextPatten(std::string path) {
  engine::UiTextMesh& text = current("TextPatten");
  // Colour and gradient from earlier requests are reset so that they do not stay on the text
  // together with the picture; the transparency goes back to opaque with them.
  text.color = {1, 1, 1, 1};
  text.enableVertexGradient = false;
  engine::ImageResult<std::vector<std::uint8_t>> bytes = engine::ImageDecoder::readFile(path);
  if (!bytes) throw std::runtime_error(engine::cat("TextPatten: ", path, ": ", bytes.error()));
  std::string error;
  std::shared_ptr<engine::Texture> picture = engine::Texture::fromImageBytes(bytes.value(), &error);
  if (!picture) throw std::runtime_error(engine::cat("TextPatten: ", path, ": ", error));
  changeMaterial(text, [&](engine::TextMaterial& m) { m.faceTexture = picture; });
}

void LoadText::ChangeTTF(std::string fontPath) {
  engine::UiTextMesh& text = current("ChangeTTF");
  const engine::TextMaterial* now = text.activeTextMaterial();
  // Copied before text.font changes, while the active material is still the one whose look has to
  // be carried over. UpdateTextMaterial reads it back from _OldMaterial.
  _OldMaterial = now ? now->copy() : std::make_shared<engine::TextMaterial>();
  engine::ImageResult<std::vector<std::uint8_t>> bytes = engine::ImageDecoder::readFile(fontPath);
  if (!bytes) throw std::runtime_error(engine::cat("ChangeTTF: ", fontPath, ": ", bytes.error()));
  _Font =
      engine::FontAsset::fromBytes(std::move(bytes).value(), engine::cat("ChangeTTF: ", fontPath));
  text.font = _Font;
  UpdateTextMaterial();
}

void LoadText::UpdateTextMaterial() {
  engine::UiTextMesh& text = current("UpdateTextMaterial");
  // The look is carried over value by value: the distance-field materials of all fonts take the
  // same values, so face, outline, shadow and glow look the same in the new font.
  std::shared_ptr<engine::TextMaterial> old = _OldMaterial;
  // `m` begins as a copy of the material that is active after the font change, so values not
  // listed here keep what that material has.
  changeMaterial(text, [&](engine::TextMaterial& m) {
    // This method is also bound by name and can run with no font change before it. There is then
    // no look to carry over, and the text just gets its own copy of its material.
    if (!old) return;
    m.faceColor = old->faceColor;
    m.faceTexture = old->faceTexture;
    m.faceDilate = old->faceDilate;
    m.outlineColor = old->outlineColor;
    m.outlineWidth = old->outlineWidth;
    m.outlineSoftness = old->outlineSoftness;
    // Shadow and glow values are taken over only when the old material had them on; otherwise `m`
    // keeps its own.
    if (old->underlayOn) {
      m.underlayOn = true;
      m.underlayColor = old->underlayColor;
      m.underlayDilate = old->underlayDilate;
      m.underlayOffset = old->underlayOffset;
      m.underlaySoftness = old->underlaySoftness;
    }
    if (old->glowOn) {
      m.glowOn = true;
      m.glowColor = old->glowColor;
      m.glowInner = old->glowInner;
      m.glowOffset = old->glowOffset;
      m.glowOuter = old->glowOuter;
      m.glowPower = old->glowPower;
    }
  });
}

void LoadText::Zoom(std::string value) {
  // The value is in tenths: "15" gives a scale of 1.5 and "10" the normal size. The holder is
  // scaled, not the text, so the zoom remains when EditTextStyleSet puts another text under it.
  const float scale = static_cast<float>(number("Zoom", value) / 10.0);
  engine::Object& holder = currentHolder("Zoom");
  holder.transform().setLocalScale({scale, scale, scale});
  // The selection button has a different parent from the holder and does not scale with it, so its
  // rectangle is worked out again.
  refreshButtonSize();
}

void LoadText::Rotate(std::string value) {
  const float degrees = static_cast<float>(number("Rotate", value));
  engine::Object& holder = currentHolder("Rotate");
  // The angle is absolute, not added to the present one. The button is turned separately below
  // because it is not a child of the holder.
  holder.transform().setLocalEulerAngles({0, 0, degrees});
  const auto i = static_cast<std::size_t>(currentIndex());
  if (i < _EditTextOutline.size())
    if (auto* button = _EditTextOutline[i].get())
      button->transform().setLocalEulerAngles({0, 0, degrees});
}

void LoadText::XPosition(std::string value) {
  const float x = static_cast<float>(number("XPosition", value));
  engine::Object& holder = currentHolder("XPosition");
  // Only x is new. Holder and button each keep their own y, and z goes to 0.
  holder.transform().setLocalPosition({x, holder.transform().localPosition().y, 0});
  const auto i = static_cast<std::size_t>(currentIndex());
  if (i < _EditTextOutline.size())
    if (auto* button = _EditTextOutline[i].get())
      button->transform().setLocalPosition({x, button->transform().localPosition().y, 0});
}

void LoadText::YPosition(std::string value) {
  const float y = static_cast<float>(number("YPosition", value));
  engine::Object& holder = currentHolder("YPosition");
  // The counterpart of XPosition: each object keeps its own x, and z goes to 0.
  holder.transform().setLocalPosition({holder.transform().localPosition().x, y, 0});
  const auto i = static_cast<std::size_t>(currentIndex());
  if (i < _EditTextOutline.size())
    if (auto* button = _EditTextOutline[i].get())
      button->transform().setLocalPosition({button->transform().localPosition().x, y, 0});
}

void LoadText::ChangeTextLayout(engine::UiTextMesh* layout) {
  engine::UiTextMesh& text = current("ChangeTextLayout");
  if (!layout) throw std::invalid_argument("ChangeTextLayout: no layout text");
  // The material is shared with the layout text here, not copied; the next request that goes
  // through changeMaterial gives the overlay its own. The string, alignment and letter spacing of
  // the overlay are not touched.
  text.fontSharedMaterial = layout->fontSharedMaterial;
  text.color = layout->color;
  text.font = layout->font;
  text.bold = layout->bold;
  text.italic = layout->italic;
  text.underline = layout->underline;
  text.enableVertexGradient = layout->enableVertexGradient;
  // With the gradient off, the overlay's old corner colours stay stored but switched off.
  if (layout->enableVertexGradient) {
    text.topLeftColor = layout->topLeftColor;
    text.topRightColor = layout->topRightColor;
    text.bottomLeftColor = layout->bottomLeftColor;
    text.bottomRightColor = layout->bottomRightColor;
  }
}

void LoadText::refreshButtonSize() {
  const auto i = static_cast<std::size_t>(currentIndex());
  // A negative index has become a very large size_t by now, so it ends here as well.
  if (i >= _EditTextOutline.size() || i >= btnSize.size()) return;
  engine::Object* button = _EditTextOutline[i].get();
  engine::Object* holder =
      i < _EditTextChildParentList.size() ? _EditTextChildParentList[i].get() : nullptr;
  if (!button || !holder) return;
  // The size is measured again because text or style may have changed. A text that gives no width
  // leaves the stored size in place, so the button does not collapse.
  if (i < _EditTextList.size())
    if (engine::Vec2 size = preferredSize(_EditTextList[i].get()); size.x > 0) btnSize[i] = size;
  const float s = holder->transform().localScale().x;
  // btnSize holds the size at scale 1 and the rectangle that size times the holder's x scale:
  // {200, 50} at 1.5 gives {300, 75}. The click component below gets the unscaled numbers.
  button->transform().setRectSize({btnSize[i].x * s, btnSize[i].y * s});
  if (auto* click = button->getComponent<EditTextButtonClick>()) {
    click->tempWidth = btnSize[i].x;
    click->tempHeight = btnSize[i].y;
  }
}

// ---- Creation and editing ----

engine::Object* LoadText::instantiateUnder(const engine::TemplateObject& tmpl,
                                           engine::Object* parent) {
  // Failures throw instead of returning null, so the callers use the result without testing it.
  if (!tmpl.root()) throw std::runtime_error("the text style has no object");
  orvel::PlacementRequest how;
  how.parent = parent;
  how.fill = false;  // the text keeps its own size and place in the panel or holder
  engine::Object* o = orvel::placeInstance(*world(), *tmpl.root(), how, {});
  if (!o) throw std::runtime_error("the text style gave no object");
  return o;
}

void LoadText::openPanel() {
  if (auto* panel = EditTextpanal.get()) panel->setActive(true);
  pausePreviewForPanel();
  // Without a template yet, the panel opens with no text in it.
  if (BundleText) EditTextSet(BundleText);
  // Runs a Next that was pressed while the style was still loading. The flag is cleared before the
  // call because NEXT_EditText may set it again.
  if (std::exchange(nextPending_, false)) NEXT_EditText();
}

void LoadText::styleLoading(bool on) {
  styleLoading_ = on;
  // Loading has ended with no text in the panel, so a waiting Next has nothing to place and is
  // dropped. For that Next to run, openPanel has to come before styleLoading(false).
  if (!on && !g_.get()) nextPending_ = false;
}

void LoadText::LoadDefaultText(std::string) {
  deselectAll();
  if (auto* c = TextControll::instance) c->layoutForComposition();
  engine::Object* text = _DefaultText.get();
  if (!text) throw std::runtime_error("LoadDefaultText: no default text in the scene");
  // A clone of the scene's default text becomes the template, made anew at each call, so the scene
  // object itself is not the one handed on.
  BundleText = std::make_shared<engine::TemplateObject>(engine::World::cloneTree(*text));
  if (auto* panel = EditTextpanal.get()) panel->setActive(true);
  pausePreviewForPanel();
  EditTextSet(BundleText);
}

void LoadText::Text_Edit(std::string json) {
  engine::log::info(engine::cat("Text_Edit ", json));
  // While an overlay is being edited the index belongs to it, so the request must not move it. The
  // json is only logged.
  if (isEditText) return;
  deselectAll();
  if (auto* c = TextControll::instance) c->_CurrentTextIndex = static_cast<int>(count());
  if (auto* t = styleTextOf(_CurrentTextObject.get())) _EditableText.push_back({t});
}

void LoadText::EditTextSet(const std::shared_ptr<engine::TemplateObject>& tmpl) {
  TextControll* control = TextControll::instance;
  if (!tmpl || !control) throw std::runtime_error("EditTextSet: no text style");
  // Entries whose text is gone are dropped before the new one is placed by index. Going from the
  // back keeps an erase from shifting entries that are still to be tested.
  for (std::size_t i = _EditableText.size(); i-- > 0;)
    if (!_EditableText[i]._TextMeshText.get()) eraseAt(_EditableText, i);
  engine::Object* g = instantiateUnder(*tmpl, EditableTextPerent.get());
  // Both point to the new text, but for different uses: g_ marks it as being in the panel and is
  // cleared when the panel closes, while _CurrentTextObject is what OnTextValueChange writes to.
  g_ = g;
  _CurrentTextObject = g;
  engine::InputField* input = TempStringInput.get();
  if (input) {
    // The hint goes in only when the field is empty, so words already typed carry over to the new
    // text, which takes the field's string below.
    if (input->text.empty()) input->setTextWithoutNotify(HintText);
    if (auto* events = engine::EventSystem::current()) events->setSelected(&input->object());
  }
  engine::UiTextMesh* style = styleTextOf(g);
  if (style && input) style->text = input->text;
  const auto at = static_cast<std::size_t>(std::max(control->_CurrentTextIndex, 0));
  if (isEditText) {
    // The entry goes in at the edited overlay's index, limited to the end of the list because an
    // iterator past end() is not allowed: index 3 with 2 entries inserts at 2.
    _EditableText.insert(
        _EditableText.begin() + static_cast<std::ptrdiff_t>(std::min(at, _EditableText.size())),
        TextList{style});
    // The edited overlay gets a fresh holder at its place.
    if (at < _EditTextChildParentList.size()) {
      engine::Object* old = _EditTextChildParentList[at].get();
      engine::Object* holderTmpl = _EditTextChildParent.get();
      if (!holderTmpl) throw std::runtime_error("EditTextSet: no holder template in the scene");
      engine::Object* holder = world()->instantiate(*holderTmpl, _EditTextParent.get(), false);
      holder->setActive(true);
      holder->transform().setLocalScale(engine::Vec3::one());
      if (old) {
        holder->transform().setLocalPosition(old->transform().localPosition());
        holder->transform().setLocalRotation(old->transform().localRotation());
        holder->transform().setLocalScale(old->transform().localScale());
        // Keeps the overlay's place among its siblings. The old holder is given up only after its
        // transform and this index have been read.
        holder->setSiblingIndex(old->siblingIndex());
        destroyLater(old);
      }
      _EditTextChildParentList[at] = holder;
      if (at < _TextAssetList.size()) _TextAssetList[at] = BundleText;
    }
  } else {
    _EditableText.push_back(TextList{style});
    control->_CurrentTextIndex = static_cast<int>(count());
  }
}

// Takes an existing text into the panel instead of making one. isEditText is not set here, so the
// caller has to see to it: with it on, Next and DeleteTextEdit put the text back under the holder
// at the current index; with it off, DeleteTextEdit destroys the text.
void LoadText::typeInPanel(engine::Object* textObject) {
  if (!textObject) return;
  textObject->setParent(EditableTextPerent.get(), false);
  g_ = textObject;
  if (engine::InputField* input = TempStringInput.get()) {
    input->setTextWithoutNotify(styleString(textObject));
    if (auto* events = engine::EventSystem::current()) events->setSelected(&input->object());
  }
}

void LoadText::OnTextValueChange(std::string value) {
  // Only the visible text changes while typing; _TextString is brought up to date when Next places
  // the text.
  if (auto* t = styleTextOf(_CurrentTextObject.get())) t->text = value;
}

void LoadText::NEXT_EditText() {
  TextControll* control = TextControll::instance;
  engine::Object* g = g_.get();
  // The style has not arrived, so there is nothing to place yet. The press is remembered and
  // openPanel repeats it once the text has been made.
  if (!g && styleLoading_) {
    nextPending_ = true;
    return;
  }
  if (!control || !g) throw std::runtime_error("NEXT_EditText: the panel has no text");
  const auto at = static_cast<std::size_t>(std::max(control->_CurrentTextIndex, 0));
  // An edited overlay returns to its own holder and its entries are overwritten in place, so the
  // lists keep their length and the other overlays keep their indexes.
  if (isEditText && at < _EditTextChildParentList.size()) {
    engine::Object* holder = _EditTextChildParentList[at].get();
    g->setParent(holder, false);
    if (at < _EditTextList.size()) _EditTextList[at] = g;
    if (at < _TextString.size()) _TextString[at] = styleString(g);
    if (at < btnSize.size()) btnSize[at] = preferredSize(g);
    control->_CurrentTextIndex = static_cast<int>(at);
    _CurrentTextObject = g;
    if (at < _EditTextOutline.size())
      if (auto* button = _EditTextOutline[at].get()) {
        button->transform().setLocalPosition(holder->transform().localPosition());
        button->setActive(true);
      }
  } else {
    engine::Object* holderTmpl = _EditTextChildParent.get();
    engine::Object* buttonTmpl = _MoveButtonPrefabe.get();
    // Both templates are tested before the first push_back, because a throw between the pushes
    // would leave the lists with different lengths and shift the index of later overlays.
    if (!holderTmpl || !buttonTmpl)
      throw std::runtime_error("NEXT_EditText: no holder or button template in the scene");
    engine::Object* holder = world()->instantiate(*holderTmpl, _EditTextParent.get(), false);
    holder->setActive(true);
    holder->transform().setLocalPosition({0, 0, 0});
    _EditTextChildParentList.push_back(holder);
    _TextAssetList.push_back(BundleText);
    _TextString.push_back(styleString(g));
    btnSize.push_back(preferredSize(g));
    // The placeholders are collected afresh for the new overlay; EditTextStyleSet writes the first
    // of them into the text it makes from another style.
    _NewTextData.data.clear();
    if (auto* edit = g->getComponent<orvel::EditTextData>())
      for (const auto& group : edit->_Text) _NewTextData.data.push_back(group.PlaceHolder);
    control->isTextadd = true;
    g->setParent(holder, false);
    _TempEditTextIndex = static_cast<int>(count()) - 1;
    engine::Object* button = world()->instantiate(*buttonTmpl, _MoveButtonParant.get(), false);
    button->setActive(true);
    button->transform().setLocalPosition(holder->transform().localPosition());
    if (auto* click = button->getComponent<EditTextButtonClick>()) {
      // The button carries the index of its overlay.
      click->emojiIndex = _TempEditTextIndex;
      click->screenWidth = control->_ScreenWidth;
      click->screenHeight = control->_ScreenHeight;
      click->tempWidth = btnSize.back().x;
      click->tempHeight = btnSize.back().y;
    }
    _EditTextOutline.push_back(button);
    _EditTextList.push_back(g);
    control->_CurrentTextIndex = static_cast<int>(count()) - 1;
  }
  if (auto* c = TextControll::instance) {
    // Select the overlay: its outline shown, the host told.
    const int index = c->_CurrentTextIndex;
    // The outlines are all switched off before the selected one is switched on, so no earlier
    // selection stays visible.
    for (auto& b : _EditTextOutline)
      if (auto* o = b.get())
        if (auto* click = o->getComponent<EditTextButtonClick>())
          if (auto* outline = click->rotateObject.get()) outline->setActive(false);
    const auto i = static_cast<std::size_t>(index);
    if (i < _EditTextOutline.size())
      if (auto* o = _EditTextOutline[i].get())
        if (auto* click = o->getComponent<EditTextButtonClick>())
          if (auto* outline = click->rotateObject.get()) outline->setActive(true);
    _CurrentTextObject = i < _EditTextList.size() ? _EditTextList[i].get() : nullptr;
    // Has to follow the index change above, since it works on the current overlay. It also gives a
    // newly made button its rectangle.
    refreshButtonSize();
    orvel::hostCall("openTextController", {std::to_string(index)});
  }
  if (auto* panel = EditTextpanal.get()) panel->setActive(false);
  resumePreviewAfterPanel();
  if (auto* c = TextControll::instance) c->compositionSurface();
  isEditText = false;
  // The placed text no longer belongs to the panel. If g_ still pointed to it, DeleteTextEdit
  // would destroy it and EditTextStyleSet would act as if the panel were open.
  g_ = nullptr;
  if (auto* input = TempStringInput.get()) input->setTextWithoutNotify("");
  orvel::hostCall("EditTextUIEnable", {});
}

void LoadText::EditTextStyleSet(const std::shared_ptr<engine::TemplateObject>& tmpl) {
  const auto i = static_cast<std::size_t>(std::max(currentIndex(), 0));
  if (engine::Object* typed = g_.get()) {
    // The panel is open: the style goes on the text the user is typing, which Next then places
    // (made under the holder instead, it would leave the panel typing into a text it destroyed).
    engine::guarded("EditTextStyleSet: ", [&] {
      if (!tmpl) throw std::runtime_error("no style");
      engine::Object* o = instantiateUnder(*tmpl, EditableTextPerent.get());
      engine::UiTextMesh* style = styleTextOf(o);
      // What has been typed so far moves to the new style before the old text is given up.
      if (engine::UiTextMesh* before = styleTextOf(typed); style && before)
        style->text = before->text;
      // The references to the old text are moved to the new one. A new overlay has no entry in
      // _EditTextList yet, hence the comparison with `typed` before that list is changed.
      if (i < _EditableText.size()) _EditableText[i] = TextList{style};
      if (i < _EditTextList.size() && _EditTextList[i].get() == typed) _EditTextList[i] = o;
      if (isEditText && i < _TextAssetList.size()) _TextAssetList[i] = tmpl;
      BundleText = tmpl;
      destroyLater(typed);
      g_ = o;
      _CurrentTextObject = o;
    });
    return;
  }
  engine::guarded("EditTextStyleSet: ", [&] {
    engine::Object& holder = currentHolder("EditTextStyleSet");
    if (!tmpl) throw std::runtime_error("no style");
    // Made before the old text is destroyed, so a style that throws here leaves the overlay as it
    // was.
    engine::Object* o = instantiateUnder(*tmpl, &holder);
    if (i < _EditTextList.size()) {
      destroyLater(_EditTextList[i].get());
      _EditTextList[i] = o;
    }
    if (i < _TextAssetList.size()) _TextAssetList[i] = tmpl;
    _CurrentTextObject = o;
    if (i < _EditableText.size()) _EditableText[i] = TextList{styleTextOf(o)};
    // Appended behind what is there, so data[0] stays the earlier first placeholder if there was
    // one.
    if (auto* edit = o->getComponent<orvel::EditTextData>())
      for (const auto& group : edit->_Text) _NewTextData.data.push_back(group.PlaceHolder);
    // data[0] is read below, so the list needs a first entry: an empty list gets one, and an empty
    // first string is replaced by the fixed text.
    if (_NewTextData.data.empty() || _NewTextData.data[0].empty()) {
      if (_NewTextData.data.empty()) _NewTextData.data.emplace_back();
      _NewTextData.data[0] = "SomeText..";
    }
    // The same string goes to the first plain text and the first _Lettrix text of the first group;
    // either list may be empty.
    if (auto* edit = o->getComponent<orvel::EditTextData>(); edit && !edit->_Text.empty()) {
      if (!edit->_Text[0]._Text.empty())
        orvel::setText(edit->_Text[0]._Text[0].get(), _NewTextData.data[0]);
      if (!edit->_Text[0]._Lettrix.empty())
        orvel::setText(edit->_Text[0]._Lettrix[0].get(), _NewTextData.data[0]);
    }
  });
  // The new text can have another preferred size, so the button is measured again after the lists
  // point to it.
  refreshButtonSize();
}

void LoadText::DeleteTextEdit() {
  TextControll* control = TextControll::instance;
  const auto at = static_cast<std::size_t>(control ? std::max(control->_CurrentTextIndex, 0) : 0);
  engine::Object* g = g_.get();
  // Closing the panel on an edited overlay keeps it: its text goes back under the holder. A new
  // text has no holder yet, so its entry is removed and the object destroyed.
  if (isEditText) {
    if (g && at < _EditTextChildParentList.size())
      g->setParent(_EditTextChildParentList[at].get(), false);
  } else {
    eraseAt(_EditableText, at);
    destroyLater(g);
    // A holder exists at this index only when the panel was editing one (adding makes it at Next).
  }
  if (auto* panel = EditTextpanal.get()) panel->setActive(false);
  // Has to be read before isEditText is cleared. An edited text stays the current one, while a
  // discarded one must not be written to any more.
  _CurrentTextObject = isEditText ? g : nullptr;
  isEditText = false;
  g_ = nullptr;
  if (control && !isEditText)
    control->_CurrentTextIndex = std::max(0, static_cast<int>(count()) - 1);
  resumePreviewAfterPanel();
  orvel::hostCall("EditTextUIEnable", {});
}

void LoadText::RemoveAllSticker() {
  // The objects are handed over for destruction while the lists still name them. The texts need no
  // call of their own because Next has put them under these holders.
  for (auto& h : _EditTextChildParentList) destroyLater(h.get());
  for (auto& b : _EditTextOutline) destroyLater(b.get());
  // A text still in the panel is not under a holder, so it is destroyed separately; with the panel
  // closed g_ is null and nothing happens.
  destroyLater(g_.get());
  _EditTextList.clear();
  _EditTextChildParentList.clear();
  _TextAssetList.clear();
  _TextString.clear();
  _EditTextOutline.clear();
  btnSize.clear();
  _EditableText.clear();
  _NewTextData = {};
  _CurrentTextObject = nullptr;
  g_ = nullptr;
  isEditText = false;
  // With the lists empty, index 0 finds no overlay, so styling requests either do nothing or throw
  // until a text is made.
  if (auto* c = TextControll::instance) {
    c->_CurrentTextIndex = 0;
    c->isTextadd = false;
  }
  if (auto* m = MovementManager::instance) m->OnReleaseObject();
}

}  // namespace sticker::EditText
