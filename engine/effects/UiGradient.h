// A colour gradient over a UI graphic: two or more colours spread evenly along a direction
// turned `rotation` degrees anticlockwise from left-to-right, multiplied into the vertex
// colours. `offset` slides it along its direction and `offset2` moves its centre, both in
// units of the graphic's size (so 0.5 moves it by half the graphic).
#pragma once

#include <vector>

#include "engine/effects/UiMeshEffect.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class UiGradient : public UiMeshEffect {
 public:
  std::vector<Color> colors{{1, 1, 1, 1}, {0, 0, 0, 1}};
  float rotation = 0;  // degrees
  float offset = 0;
  Vec2 offset2{};

  // The gradient's colour at a point of the rect (white with no colours).
  Color colorAt(Vec2 point, const Rect& rect) const;
  void modifyMesh(std::span<UiVertex> vertices, const Rect& rect) const override;
  static void reflect(TypeBuilder<UiGradient>& t);
};

}  // namespace engine
