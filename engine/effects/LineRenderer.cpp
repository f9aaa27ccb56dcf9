/*
 * Turns a list of points into a ribbon of triangles that faces the camera. draw() sets the
 * material and clears the texture, then buildStrip() emits two vertices per point, one on each
 * side of the line, and two triangles per segment.
 */
#include "engine/effects/LineRenderer.h"

#include <algorithm>

#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

void LineRenderer::setPositionCount(int count) {
  positions.resize(static_cast<std::size_t>(std::max(0, count)));
}

void LineRenderer::setPosition(int index, Vec3 p) {
  if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::getPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[static_cast<std::size_t>(index)]
                                               : Vec3{};
}

void LineRenderer::buildStrip(DrawList& list, Vec3 viewForward) const {
  const std::size_t n = positions.size();
  // Besides having nothing to draw, fewer than two points would make count - 1 zero or wrap round
  // below.
  if (n < 2) return;
  std::vector<Vec3> pts(positions);
  // Only the copied points are transformed, so the stored ones stay local and the widths are not
  // scaled by the object.
  if (!useWorldSpace) {
    const Mat4 m = transform().worldMatrix();
    for (auto& p : pts) p = m.transformPoint(p);
  }
  // The repeated first point sits at t = 1, so a closed line returns to its start with the end
  // width and colour.
  if (loop) pts.push_back(pts.front());
  const std::size_t count = pts.size();
  std::vector<Vertex> verts(count * 2);
  std::vector<std::uint32_t> indices;
  indices.reserve((count - 1) * 6);
  for (std::size_t i = 0; i < count; ++i) {
    // The side at a point follows the average direction of its two segments.
    const Vec3 prev = pts[i > 0 ? i - 1 : i], next = pts[i + 1 < count ? i + 1 : i];
    Vec3 dir = next - prev;
    Vec3 side = cross(viewForward, dir);
    const float len = side.length();
    // Coincident neighbours, or a line running straight along the view, give a zero cross product;
    // a fixed up vector then avoids dividing by zero.
    side = len > 0 ? side * (1 / len) : Vec3{0, 1, 0};
    // Counts points, not distance: with four points t is 0, 1/3, 2/3 and 1 however unevenly they
    // are spaced.
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    const float half = lerp(startWidth, endWidth, t) * 0.5f;
    const Rgba8 c = toRgba8(lerp(startColor, endColor, t));
    verts[i * 2] = {pts[i] + side * half, {t, 0}, c};
    verts[i * 2 + 1] = {pts[i] - side * half, {t, 1}, c};
    if (i + 1 < count) {
      const auto a = static_cast<std::uint32_t>(i * 2);
      // Segment 0 gives triangles 0, 2, 1 and 1, 2, 3, which share the edge between vertices 1 and
      // 2.
      indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
  }
  list.addMesh(verts, indices);
}

void LineRenderer::draw(RenderContext& ctx) {
  DrawList& list = ctx.list();
  list.setMaterial(ctx.material(activeMaterial()));
  list.setTexture(nullptr);
  buildStrip(list, ctx.cameraForward());
}

void LineRenderer::reflect(TypeBuilder<LineRenderer>& t) {
  t.field("positions", &LineRenderer::positions)
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .field("startColor", &LineRenderer::startColor)
      .field("endColor", &LineRenderer::endColor)
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .field("loop", &LineRenderer::loop);
}

}  // namespace engine
