// The editor surface over the preview: which overlay is current, the entry points of the host
// for adding texts, the layout of the surface for the editor aspects, and the export writers
// that store the placement of texts, stickers and video for the export scene. The overlays are
// drawn by the text camera into the composition's texture, after everything else, so the
// preview shows them exactly where the export's final canvas does.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "orvel/core/Aspect.h"

namespace engine {
class Camera;
class Object;
class UiRawImage;
}  // namespace engine

namespace sticker::EditText {

class TextControll : public engine::Component {
 public:
  static TextControll* instance;

  engine::Ref<engine::UiRawImage> _RawImage;  // the editor surface; its rect bounds movement
  int _ScreenWidth = 720, _ScreenHeight = 1280;
  engine::Ref<engine::Object> _TextCanvas, _TextControllCanvas;
  engine::Vec3 _9x16_Scale{1, 1, 1}, _16x9_Scale{1, 1, 1}, _1x1_Scale{1, 1, 1};
  bool isTextadd = false;
  int _CurrentTextIndex = 0;
  int tempTextSize = 0;
  // Scene set-up: the camera that draws the overlays and the composition camera whose target
  // it follows.
  engine::Ref<engine::Camera> _TextCamera, _CompositionCamera;

  void awake() override;
  void onEnable() override;
  void lateUpdate() override;
  void onDestroy() override;

  // Host messages.
  void AddText(std::string stylePath);
  void changeThemeStyle(std::string stylePath);
  void StickerRenderTexture(std::string sizeFlag);

  void AddTextOn();
  void AddTextOff();
  // Deselects the current overlay and the current sticker.
  void RawImageClick();
  // The export writers, in the order the export start calls them.
  void ExportStickerTextPos();
  void ExportStickerPos();
  void exportVideoPosition();
  // All three, in that order.
  void exportPlacements();
  // A text's or a sticker's outline is shown.
  bool anySelected() const;
  // Lays the editor out for an aspect: the surface the aspect's own size in editor units (a
  // unit is a pixel of the composition at 720 lines, as the overlays are drawn) at the scale the
  // preview shows that aspect, overlays outside it brought in, the touch bounds. The host's
  // editor flags 0, 1 and 2 are portrait, landscape and square; the composition's aspect (4:5
  // too) is followed by itself.
  void layoutFor(orvel::Aspect aspect);
  // The layout of the composition's aspect: what adding a text or a sticker starts with.
  void layoutForComposition();
  // The surface of the composition's aspect and the touch bounds, nothing moved.
  void compositionSurface();
  void setTouchBounds();

  static void reflect(engine::TypeBuilder<TextControll>& t);

 private:
  // Reads the style bundle at `path` (state "Asset": open the panel; "Style": keep it only).
  engine::Routine EditTextStylePath(std::string path, std::string state);
  void surfaceFor(orvel::Aspect aspect);
  std::optional<orvel::Aspect> followed_;  // the composition aspect the editor last followed
};

}  // namespace sticker::EditText
