// The selection button of one text overlay: pressing it selects the overlay and makes its
// holder the object the fingers move; its outline (with edit, delete and close controls) is
// shown while the overlay is selected and follows the holder while it is moved.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/ui/PointerEvent.h"

namespace sticker::EditText {

class EditTextButtonClick : public engine::Component,
                            public engine::PointerDownHandler,
                            public engine::PointerUpHandler {
 public:
  static EditTextButtonClick* instance;  // the last one created

  engine::Ref<engine::Object> rotateObject;  // outline and handles
  float tempWidth = 0, tempHeight = 0;       // the button's size at scale 1
  int screenWidth = 720, screenHeight = 1280;
  int emojiIndex = 0;
  bool click = false;

  void awake() override;
  void onDestroy() override;
  void lateUpdate() override;
  void onPointerDown(engine::PointerEvent& e) override;
  void onPointerUp(engine::PointerEvent& e) override;

  void EditTextMoveStart();
  void EditTextMoveStop();
  void EditTextdata();
  void DeleteSticker();
  void CloseEditText();
  // A tap on the editor surface: hides this outline unless two fingers are down.
  void RawImageClick();
  // This button's overlay index (its place in the overlay list), or -1.
  int index() const;

  static void reflect(engine::TypeBuilder<EditTextButtonClick>& t);
};

// Fingers on the screen this frame.
int fingersDown();

}  // namespace sticker::EditText
