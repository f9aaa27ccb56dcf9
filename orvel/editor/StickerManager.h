// Stickers over the preview: decorative template objects from sticker bundles, each in a holder
// with a selection button, index-aligned in the lists below. Sticker bundle files stay open for
// the rest of the process (the export state's _AssetBundleStores), so a second sticker from the
// same file reads nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/ui/PointerEvent.h"
#include "orvel/core/ResetSteps.h"

namespace engine {
class Object;
class TemplateObject;
}  // namespace engine

namespace sticker::EditText {

// The component of a sticker template: its visible child, which sizes and places the button.
class StickerData : public engine::Component {
 public:
  engine::Ref<engine::Object> _StickerObject;
  static void reflect(engine::TypeBuilder<StickerData>& t);
};

class StickerManager : public engine::Component {
 public:
  static StickerManager* instance;

  engine::Ref<engine::Object> stickerParent;
  std::vector<engine::Ref<engine::Object>> stickerChildParentList;  // holders
  std::vector<std::shared_ptr<engine::TemplateObject>> stickertList, stickerAssetList;
  std::vector<engine::Ref<engine::Object>> stickerOutline;  // buttons
  std::vector<engine::Vec2> stickerBtnSize;
  engine::Ref<engine::Object> _MoveButtonPrefabe, _MoveButtonParant, _StickerChildParent;
  int _CurrentStickerIndex = 0;
  bool _SelectedEditText = false;
  engine::Ref<engine::Object> currentStickerObject;

  void awake() override;
  void onDestroy() override;

  // Host messages.
  void AddSticker(std::string path);
  void changeThemeStyle(std::string stylePath);

  void DeSelectedSticker();
  void CleareStickerData();
  void EditTextSet(const std::shared_ptr<engine::TemplateObject>& tmpl);
  void select(int index);
  void remove(int index);
  std::size_t count() const { return stickerChildParentList.size(); }

  static void reflect(engine::TypeBuilder<StickerManager>& t);

 private:
  orvel::ResetStep reset_;  // a new composition starts without them
  engine::Routine addRoutine(std::string path);
  engine::Object* newHolder();
  void addPlaced(const std::shared_ptr<engine::TemplateObject>& tmpl, engine::Object& holder,
                 engine::Object& sticker);
};

// The selection button of one sticker.
class StickerButtonClick : public engine::Component,
                           public engine::PointerDownHandler,
                           public engine::PointerUpHandler {
 public:
  static StickerButtonClick* instance;  // the last one created
  engine::Ref<engine::Object> rotateObject;
  float _OrignalWidth = 0, _OrignalHeight = 0;
  std::string flag;

  void awake() override;
  void onDestroy() override;
  void lateUpdate() override;
  void onPointerDown(engine::PointerEvent& e) override;
  void onPointerUp(engine::PointerEvent& e) override;

  void StickerMoveStart();
  void StickerMoveStop();
  void StickerRawImageClick();
  void DeleteSticker();
  int index() const;

  static void reflect(engine::TypeBuilder<StickerButtonClick>& t);
};

}  // namespace sticker::EditText
