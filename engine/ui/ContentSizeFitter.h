// Sizes its own object to the minimum or preferred size of its layout (the content of a scroll
// view grows with its children this way). Applied in the layout pass before the object's own
// group arranges its children; the anchors and pivot are kept, so the object grows away from
// its pivot.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

template <>
struct EnumNames<FitMode> {
  static constexpr std::pair<FitMode, std::string_view> values[] = {
      {FitMode::Unconstrained, "Unconstrained"},
      {FitMode::MinSize, "MinSize"},
      {FitMode::PreferredSize, "PreferredSize"}};
};

class ContentSizeFitter : public Component {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Axis 0: width, 1: height.
  void fit(int axis);

  static void reflect(TypeBuilder<ContentSizeFitter>& b);
};

}  // namespace engine
