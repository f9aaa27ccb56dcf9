// The export output selector: in the export scene, routes the main camera into the render texture
// of the chosen shape and quality and shows only the matching output pictures.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {
class Camera;
class Object;
class RenderTexture;
class UiRawImage;
}  // namespace engine

namespace orvel {

class TextureAdd : public engine::Component {
 public:
  static TextureAdd* instance;

  engine::Ref<engine::Camera> MainCamera;
  std::shared_ptr<engine::RenderTexture> _Portrait_720, _Portrait_480, _Portrait_360,
      _Landscape_720, _Landscape_480, _Landscape_360, _Square_720, _Square_480, _Square_360;
  engine::Ref<engine::Object> _720, _480, _360;
  engine::Ref<engine::Object> _PortraitFinalOutPut_720, _LandscapeFinalOutPut_720,
      _SquareFinalOutPut_720, _PortraitFinalOutPut_480, _LandscapeFinalOutPut_480,
      _SquareFinalOutPut_480, _PortraitFinalOutPut_360, _LandscapeFinalOutPut_360,
      _SquareFinalOutPut_360;
  engine::Ref<engine::UiRawImage> _Preview_PortraitFinalOutPut, _Preview_LandscapeFinalOutPut,
      _Preview_SquareFinalOutPut;
  // Used by the slideshow export.
  std::shared_ptr<engine::RenderTexture> _Strechar_720, _Strechar_480, _Strechar_360;
  engine::Ref<engine::Camera> _FinalOutPutCamera;

  void awake() override;
  void onEnable() override;
  void onDestroy() override;
  static void reflect(engine::TypeBuilder<TextureAdd>& t);

 private:
  bool applied_ = false;
};

}  // namespace orvel
