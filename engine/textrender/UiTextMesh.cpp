/*
 * Draws a text inside a canvas graphic's rect. The rect's size goes into the layout cache as the
 * box, and populate emits quads in rect space, which the graphic context places in the pass. Since
 * that placement is known only to the context, a face picture needs passToRect to recover the way
 * back from pass positions to the rect.
 */
#include "engine/textrender/UiTextMesh.h"

#include <cmath>

#include "engine/gfx/DrawList.h"
#include "engine/render/FontAsset.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/textrender/TextMaterial.h"
#include "engine/textrender/TextMeshDraw.h"

namespace engine {

namespace {

const TextMaterial& defaultLook() {
  static const TextMaterial m;
  return m;
}

// Where rect space lands in the pass is the canvas's business; two zero-area triangles through
// three rect points show it without drawing anything, so the face picture can follow the text.
Mat4 passToRect(GraphicContext& ctx) {
  // The origin and one unit along x and y: their differences after placement are the images of the
  // two axes.
  const UiVertex probe[3] = {{{0, 0}, {0, 0}, {1, 1, 1, 0}},
                             {{1, 0}, {0, 0}, {1, 1, 1, 0}},
                             {{0, 1}, {0, 0}, {1, 1, 1, 0}}};
  static constexpr std::uint32_t kDegenerate[6] = {0, 1, 1, 0, 2, 2};
  ctx.addMesh(probe, kDegenerate);
  // Relies on addMesh appending these three vertices last and in order.
  const auto& v = ctx.list().vertices();
  const Vec3 p0 = v[v.size() - 3].position, p1 = v[v.size() - 2].position,
             p2 = v[v.size() - 1].position;
  // If the canvas doubles sizes and shifts by (10, 5), p0 is (10, 5) and p1 is (12, 5), so ex is
  // (2, 0). The inverse then takes (12, 5) back to (1, 0).
  const Vec3 ex{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, ey{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
  // A flat rect has no third axis; the normal fills that column, as a zero column would leave the
  // matrix without an inverse. Its length is 0 when the axes collapse onto one line, hence the
  // check before dividing.
  Vec3 n = cross(ex, ey);
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > 0) n = {n.x / len, n.y / len, n.z / len};
  Mat4 m;
  const Vec3 cols[4] = {ex, ey, n, p0};
  for (int c = 0; c < 4; ++c) {
    m.at(0, c) = cols[c].x;
    m.at(1, c) = cols[c].y;
    m.at(2, c) = cols[c].z;
  }
  return m.inverse();
}

}  // namespace

UiTextMesh::UiTextMesh() : cache_(std::make_unique<TextLayoutCache>()) {}
UiTextMesh::~UiTextMesh() = default;

UiTextMesh::UiTextMesh(const UiTextMesh& o)
    : Graphic(o), TextMeshSettings(o), cache_(std::make_unique<TextLayoutCache>()) {}

bool UiTextMesh::refreshLayout() {
  // The rect is read anew at each call, so resizing it lays the text out again.
  const Rect r = transform().rect();
  return cache_->refresh({&text, &font, &language, fontSize, characterSpacing, lineSpacing, r.width,
                          r.height, alignment, bold, italic, underline, wrap});
}

const TextLayout& UiTextMesh::layout() const { return cache_->layout(); }

Vec2 UiTextMesh::preferredSize() {
  refreshLayout();
  return {layout().preferredWidth(), layout().preferredHeight()};
}

void UiTextMesh::populate(GraphicContext& ctx) {
  refreshLayout();
  const Rect r = transform().rect();
  const TextMaterial& look = activeTextMaterial() ? *activeTextMaterial() : defaultLook();
  const TextColors colors{color,         enableVertexGradient, topLeftColor,
                          topRightColor, bottomLeftColor,      bottomRightColor};
  // The box is centred on the rect: x -50 and width 100 give a centre at 0. A side of 0 takes the
  // text's extent around the same point.
  drawTextPasses(
      *cache_, look, colors, {r.x + r.width * 0.5f, r.y + r.height * 0.5f}, ctx.list(),
      ctx.render(),
      [&](std::span<const UiVertex> v, std::span<const std::uint32_t> i) { ctx.addMesh(v, i); },
      [&] { return passToRect(ctx); });
}

void UiTextMesh::reflect(TypeBuilder<UiTextMesh>& b) { reflectSettings(b); }

}  // namespace engine
