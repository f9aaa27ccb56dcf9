// Scales a root screen canvas to the screen: a constant scale factor, or a reference
// resolution scaled with the screen size, matching its width, height or a blend of the two
// (geometric, so match 0.5 of a screen twice as wide and equally tall scales by sqrt 2).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

template <>
struct EnumNames<CanvasScaleMode> {
  static constexpr std::pair<CanvasScaleMode, std::string_view> values[] = {
      {CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
      {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
};
template <>
struct EnumNames<ScreenMatchMode> {
  static constexpr std::pair<ScreenMatchMode, std::string_view> values[] = {
      {ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
      {ScreenMatchMode::Expand, "Expand"},
      {ScreenMatchMode::Shrink, "Shrink"}};
};

class CanvasScaler : public Component {
 public:
  CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1;               // ConstantPixelSize
  Vec2 referenceResolution{800, 600};  // ScaleWithScreenSize, canvas units
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 width .. 1 height
  float referencePixelsPerUnit = 100;

  // Target pixels per canvas unit for a target of that many pixels; always > 0 (bad settings
  // such as a zero reference resolution give 1).
  float scaleFor(Vec2 targetPixels) const;

  static void reflect(TypeBuilder<CanvasScaler>& b);
};

}  // namespace engine
