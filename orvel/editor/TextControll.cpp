#include "orvel/editor/TextControll.h"

#include <cmath>
#include <stdexcept>

#include "engine/bundle/Bundle.h"
#include "engine/core/Guard.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/UiRawImage.h"
#include "engine/render/UiText.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/scene/World.h"
#include "engine/textrender/UiTextMesh.h"
#include "orvel/core/ExportController.h"
#include "orvel/core/ExportWriters.h"
#include "orvel/core/HostCalls.h"
#include "orvel/core/MemoryCleanup.h"
#include "orvel/core/ShowToast.h"
#include "orvel/editor/EditTextButtonClick.h"
#include "orvel/editor/EditorBundles.h"
#include "orvel/editor/EditorPlayback.h"
#include "orvel/editor/LoadText.h"
#include "orvel/editor/MovementManager.h"
#include "orvel/editor/StickerManager.h"
#include "orvel/export/EditTextData.h"
#include "orvel/preview/SetResolution.h"

namespace sticker::EditText {

TextControll* TextControll::instance = nullptr;

namespace {

// A snapshot of an overlay's text object as the user left it: the export instantiates it, so
// the video shows the overlay's style (colour, gradient, font, shadow, pattern) and not only the
// style bundle's own look.
std::shared_ptr<engine::TemplateObject> snapshot(
    engine::Object* textObject, const std::shared_ptr<engine::TemplateObject>& style) {
  if (!textObject) return style;
  return std::make_shared<engine::TemplateObject>(engine::World::cloneTree(*textObject));
}

}  // namespace

void TextControll::reflect(engine::TypeBuilder<TextControll>& t) {
  t.field("_RawImage", &TextControll::_RawImage)
      .field("_TextCanvas", &TextControll::_TextCanvas)
      .field("_TextControllCanvas", &TextControll::_TextControllCanvas)
      .field("_9x16_Scale", &TextControll::_9x16_Scale)
      .field("_16x9_Scale", &TextControll::_16x9_Scale)
      .field("_1x1_Scale", &TextControll::_1x1_Scale)
      .field("_TextCamera", &TextControll::_TextCamera)
      .field("_CompositionCamera", &TextControll::_CompositionCamera);
  t.method("AddText", &TextControll::AddText)
      .method("changeThemeStyle", &TextControll::changeThemeStyle)
      .method("StickerRenderTexture", &TextControll::StickerRenderTexture)
      .method("AddTextOn", &TextControll::AddTextOn)
      .method("AddTextOff", &TextControll::AddTextOff)
      .method("RawImageClick", &TextControll::RawImageClick);
}

void TextControll::awake() {
  instance = this;
  orvel::setExportWriter([] {
    if (instance) instance->exportPlacements();
  });
}

void TextControll::onDestroy() {
  if (instance != this) return;
  instance = nullptr;
  orvel::setExportWriter(nullptr);
}

void TextControll::onEnable() { setTouchBounds(); }

void TextControll::lateUpdate() {
  // The overlays are drawn into whatever texture the composition is drawn into this frame.
  engine::Camera* text = _TextCamera.get();
  engine::Camera* composition = _CompositionCamera.get();
  if (text && composition && text->targetTexture != composition->targetTexture)
    text->targetTexture = composition->targetTexture;
  // A tap beside the selected text or sticker deselects it; with nothing selected the surface
  // lets taps through to the preview (which pauses on a tap).
  if (engine::UiRawImage* surface = _RawImage.get()) surface->raycastTarget = anySelected();
}

bool TextControll::anySelected() const {
  auto shown = [](engine::Object* button, engine::Object* outline) {
    return button && outline && button->activeInHierarchy() && outline->activeSelf();
  };
  if (LoadText* load = LoadText::instance)
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
        if (shown(b.get(), click->rotateObject.get())) return true;
  if (StickerManager* stickers = StickerManager::instance)
    for (auto& b : stickers->stickerOutline)
      if (auto* click = b.get() ? b->getComponent<StickerButtonClick>() : nullptr)
        if (shown(b.get(), click->rotateObject.get())) return true;
  return false;
}

void TextControll::AddText(std::string stylePath) {
  StickerRenderTexture("0");
  RawImageClick();
  startRoutine("EditTextStylePath", EditTextStylePath(std::move(stylePath), "Asset"));
}

void TextControll::changeThemeStyle(std::string stylePath) {
  LoadText* load = LoadText::instance;
  if (load && static_cast<std::size_t>(_CurrentTextIndex) < load->_EditTextChildParentList.size())
    if (engine::Object* holder =
            load->_EditTextChildParentList[static_cast<std::size_t>(_CurrentTextIndex)].get())
      for (std::size_t i = 0; i < holder->childCount(); ++i) world()->destroy(holder->child(i));
  startRoutine("EditTextStylePath", EditTextStylePath(std::move(stylePath), "Style"));
}

engine::Routine TextControll::EditTextStylePath(std::string path, std::string state) {
  RawImageClick();
  LoadText* load = LoadText::instance;
  if (state == "Asset" && load)
    if (engine::Object* panelParent = load->EditableTextPerent.get())
      for (std::size_t i = 0; i < panelParent->childCount(); ++i)
        world()->destroy(panelParent->child(i));
  if (load && state == "Asset") load->styleLoading(true);
  co_await engine::seconds(0.01);
  // The preview holds still while the style loads, not only once it is in: what plays meanwhile
  // would be gone by the time the user types.
  if (state == "Asset") pausePreviewForPanel();
  BundleMain style;
  co_await loadBundleMain(path, nullptr, &style);
  load = LoadText::instance;
  if (style.bundle) style.bundle->release(false);  // keeping the object taken from it
  if (!style.object) {
    if (load) load->styleLoading(false);
    if (state == "Asset") resumePreviewAfterPanel();
    orvel::reportLoadFailure("style", path, style.error);
    co_return;
  }
  if (!load) co_return;
  load->BundleText = style.object;
  if (state == "Asset") engine::guarded("AddText: ", [&] { load->openPanel(); });
  load->styleLoading(false);
}

void TextControll::StickerRenderTexture(std::string sizeFlag) {
  std::optional<long long> flag = engine::parseInt(sizeFlag);
  if (!flag || *flag < 0 || *flag > 2)
    throw std::invalid_argument(
        engine::cat("StickerRenderTexture: '", sizeFlag, "' is not 0, 1 or 2"));
  engine::UiRawImage* surface = _RawImage.get();
  if (surface) surface->object().setActive(true);
  LoadText* load = LoadText::instance;
  // Buttons (and their overlays' holders) outside the new surface come back inside it.
  auto pull = [&](float limit, float to, bool x) {
    if (!load) return;
    for (std::size_t i = 0; i < load->_EditTextOutline.size(); ++i) {
      engine::Object* button = load->_EditTextOutline[i].get();
      if (!button) continue;
      engine::Vec3 p = button->transform().localPosition();
      float& v = x ? p.x : p.y;
      if (v < -limit)
        v = -to;
      else if (v > limit)
        v = to;
      else
        continue;
      button->transform().setLocalPosition(p);
      if (i < load->_EditTextChildParentList.size())
        if (engine::Object* holder = load->_EditTextChildParentList[i].get())
          holder->transform().setLocalPosition(p);
    }
  };
  auto buttons = [&](int w, int h) {
    if (!load) return;
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr) {
        click->screenWidth = w;
        click->screenHeight = h;
      }
  };
  int size = static_cast<int>(*flag);
  if (size == 2) {
    _ScreenWidth = _ScreenHeight = 720;
    buttons(720, 720);
    pull(360, 280, true);
    pull(360, 280, false);
    if (surface) {
      surface->transform().setRectSize({720, 720});
      surface->transform().setLocalScale(_1x1_Scale);
    }
  } else if (size == 1) {
    _ScreenWidth = 1280;
    _ScreenHeight = 720;
    buttons(1280, 720);
    pull(360, 280, false);
    if (surface) {
      surface->transform().setRectSize({1280, 720});
      surface->transform().setLocalScale(_16x9_Scale);
    }
  } else {
    buttons(720, 1280);
    pull(360, 280, true);
    // Back to the portrait surface itself too: kept at another aspect's size, it would bound the
    // fingers to that aspect until the next text or sticker is added.
    portraitSurface();
  }
  if (auto* state = orvel::ShowToast::instance) state->_SizeFlag = size;
  setTouchBounds();
  orvel::CleanMomory();
}

void TextControll::setTouchBounds() {
  MovementManager* m = MovementManager::instance;
  engine::UiRawImage* surface = _RawImage.get();
  if (!m || !surface) return;
  const engine::Vec2 size = surface->transform().rectSize();
  m->maxXPosition = 0.45f * size.x;
  m->maxYPosition = 0.45f * size.y;
}

void TextControll::portraitSurface() {
  const float width =
      orvel::SetResolution::instance ? orvel::SetResolution::instance->PortraitViewX : 0;
  if (width > 0) _9x16_Scale = engine::Vec3::one() * (width / 720.0f);
  if (engine::UiRawImage* surface = _RawImage.get()) {
    surface->transform().setRectSize({720, 1280});
    surface->transform().setLocalScale(_9x16_Scale);
  }
  _ScreenWidth = 720;
  _ScreenHeight = 1280;
  setTouchBounds();
}

void TextControll::AddTextOn() {
  if (auto* o = _TextCanvas.get()) o->setActive(true);
  if (auto* o = _TextControllCanvas.get()) o->setActive(true);
}

void TextControll::AddTextOff() {
  if (auto* o = _TextCanvas.get()) o->setActive(false);
  if (auto* o = _TextControllCanvas.get()) o->setActive(false);
}

void TextControll::RawImageClick() {
  if (LoadText* load = LoadText::instance)
    for (auto& b : load->_EditTextOutline)
      if (auto* click = b.get() ? b->getComponent<EditTextButtonClick>() : nullptr)
        click->RawImageClick();
  if (auto* stickers = StickerManager::instance) stickers->DeSelectedSticker();
}

void TextControll::ExportStickerTextPos() {
  orvel::ShowToast* state = orvel::ShowToast::instance;
  LoadText* load = LoadText::instance;
  if (!state) return;
  state->textData.clear();
  if (!load) return;
  engine::guarded("QRX TextData Export Ex:", [&] {
    for (std::size_t i = 0; i < load->_EditTextChildParentList.size(); ++i) {
      engine::Object* holder = load->_EditTextChildParentList[i].get();
      engine::Object* textObject =
          i < load->_EditTextList.size() ? load->_EditTextList[i].get() : nullptr;
      if (!holder) throw std::runtime_error(engine::cat("overlay ", i, " has no holder"));
      if (auto* edit = textObject ? textObject->getComponent<orvel::EditTextData>() : nullptr;
          edit && !edit->_Text.empty()) {
        const orvel::TextDetails& first = edit->_Text[0];
        if (!first._Text.empty())
          if (auto* plain = dynamic_cast<engine::UiText*>(first._Text[0].get()))
            tempTextSize = static_cast<int>(plain->fontSize);
        if (!first._Lettrix.empty())
          if (auto* mesh = dynamic_cast<engine::UiTextMesh*>(first._Lettrix[0].get()))
            tempTextSize = static_cast<int>(std::lround(mesh->fontSize));
      }
      orvel::TextExportData record;
      const engine::Transform& t = holder->transform();
      const engine::Vec3 p = t.localPosition();
      record.textObject = snapshot(textObject, load->_TextAssetList.at(i));
      record.textPosition = {p.x, p.y};
      record.Rotation = t.localRotation();
      record.localScale = t.localScale();
      record.textSize = t.rectSize();
      record._TextString = load->_TextString.at(i);
      record._TextSize = tempTextSize;
      state->textData.push_back(std::move(record));
    }
  });
}

void TextControll::ExportStickerPos() {
  orvel::ShowToast* state = orvel::ShowToast::instance;
  StickerManager* stickers = StickerManager::instance;
  if (!state) return;
  state->StickerData.clear();
  if (!stickers) return;
  for (std::size_t i = 0; i < stickers->stickertList.size(); ++i) {
    engine::Object* holder = i < stickers->stickerChildParentList.size()
                                 ? stickers->stickerChildParentList[i].get()
                                 : nullptr;
    if (!holder) continue;
    const engine::Transform& t = holder->transform();
    const engine::Vec3 p = t.localPosition();
    state->StickerData.push_back(
        {stickers->stickertList[i], {p.x, p.y}, t.localRotation(), t.localScale()});
  }
}

void TextControll::exportVideoPosition() {
  orvel::ExportController* ec = orvel::ExportController::instance;
  LoadText* load = LoadText::instance;
  engine::Object* view = load ? load->VideoTouchView.get() : nullptr;
  if (!ec || !view) return;
  const engine::Transform& t = view->transform();
  const engine::Vec3 p = t.localPosition();
  const engine::Quat q = t.localRotation();
  ec->Video_Position = {p.x, p.y};
  ec->Video_Rotation = {q.x, q.y, q.z, q.w};
  ec->Video_localScale = t.localScale();
}

void TextControll::exportPlacements() {
  ExportStickerTextPos();
  ExportStickerPos();
  exportVideoPosition();
}

}  // namespace sticker::EditText
