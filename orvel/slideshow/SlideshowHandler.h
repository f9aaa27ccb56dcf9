// The drip theme's own component: its running time, its name, day and month texts, and the
// photos its animation asks for, one per picture group in turn, and the drip originals, one per
// drip group.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Animator;
class Camera;
class Object;
class UiImage;
}  // namespace engine

namespace orvel {

// A group of picture slots that all show one photo.
struct PictureGroup {
  std::vector<engine::Ref<engine::UiImage>> images;
  static void reflect(engine::TypeBuilder<PictureGroup>& t);
};

// A group of drip-original slots that all show one drip original.
struct DripOriginal {
  std::vector<engine::Ref<engine::UiImage>> DripOriginal_images;
  static void reflect(engine::TypeBuilder<DripOriginal>& t);
};

class SlideshowHandler : public engine::Component {
 public:
  static SlideshowHandler* instance;

  std::vector<PictureGroup> Image_Portrait;
  std::vector<DripOriginal> Image_Drip;
  float AnimDuration = 0;  // the theme's running time, seconds
  bool isDefaultIMG = false;
  std::vector<engine::Ref<engine::Component>> UserText, CurrentDate, CurrentMonth;  // UI texts
  int imageCounter = 0;
  // Carried with the theme, not read.
  float imageWidth = 0, imageHeight = 0;
  engine::Ref<engine::Object> ThemeObject;
  engine::Ref<engine::Animator> ThemeAnim;
  std::string _themeRes = "Portrait";
  std::vector<engine::Ref<engine::Camera>> _Cameras;
  std::vector<engine::Ref<engine::Component>> _LensFlares;

  static const std::array<const char*, 12> FullMonth;

  void awake() override;
  void onEnable() override;
  void onDestroy() override;

  // Called by the theme's animation.
  void SetImageOnAnimation();

  static void reflect(engine::TypeBuilder<SlideshowHandler>& t);

 private:
  bool started_ = false;
};

}  // namespace orvel
