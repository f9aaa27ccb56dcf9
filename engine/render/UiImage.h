// The UI image graphic: a sprite (or white) over the rect, simple or filled. Filled images show
// the part given by fillAmount 0..1: horizontally, vertically or as a 360-degree sweep.
#pragma once

#include <memory>

#include "engine/render/Graphic.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class Sprite;

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr std::pair<ImageType, std::string_view> values[] = {
      {ImageType::Simple, "Simple"}, {ImageType::Filled, "Filled"}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::pair<FillMethod, std::string_view> values[] = {
      {FillMethod::Horizontal, "Horizontal"},
      {FillMethod::Vertical, "Vertical"},
      {FillMethod::Radial360, "Radial360"}};
};

class UiImage : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;  // null: a white rectangle
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;  // clamped to 0..1
  bool fillClockwise = true;
  // Fit the sprite's aspect inside the rect (centred on the pivot) instead of stretching.
  bool preserveAspect = false;

  // Sizes the rect to the sprite's pixels (divided by its pixels per unit over the canvas's
  // reference 100); no-op without a sprite.
  void setNativeSize();

  void populate(GraphicContext& ctx) override;

  static void reflect(TypeBuilder<UiImage>& b);
};

}  // namespace engine
