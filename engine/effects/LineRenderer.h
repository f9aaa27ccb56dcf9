// A line through points, drawn as a strip of even or tapering width that faces the camera, its
// colour blended from start to end along its length. Points are in world units, or in the
// object's local space when useWorldSpace is off.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/DrawList.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  std::vector<Vec3> positions;
  float startWidth = 0.1f;  // world units
  float endWidth = 0.1f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point back to the first

  int positionCount() const { return static_cast<int>(positions.size()); }
  // Grows with points at the origin or drops points from the end.
  void setPositionCount(int count);
  void setPosition(int index, Vec3 p);  // ignored out of range
  Vec3 getPosition(int index) const;    // origin out of range
  void setPositions(std::vector<Vec3> points) { positions = std::move(points); }

  // The strip's triangles in world units, seen along `viewForward`.
  void buildStrip(DrawList& list, Vec3 viewForward) const;
  void draw(RenderContext& ctx) override;
  static void reflect(TypeBuilder<LineRenderer>& t);
};

}  // namespace engine
