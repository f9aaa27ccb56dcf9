/*
 * Draws a text in the world: its fields go to the layout cache, the laid-out glyphs come back as
 * quads in the object's own plane, and the world matrix moves their vertices into place on the way
 * to the draw list. Both size queries and draw refresh the cache first, so a changed field shows
 * at the next call. layout() alone does not refresh and returns what the cache last held.
 */
#include "engine/textrender/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/gfx/DrawList.h"
#include "engine/render/FontAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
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

bool finite(const Mat4& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

TextMesh::TextMesh() : cache_(std::make_unique<TextLayoutCache>()) {}
TextMesh::~TextMesh() = default;

// placed_ stays empty, being scratch that draw refills. A new field must be added to this list
// too, or copies take its default.
TextMesh::TextMesh(const TextMesh& o)
    : Renderer(o),
      TextMeshSettings(o),
      preferredWidth(o.preferredWidth),
      preferredHeight(o.preferredHeight),
      color(o.color),
      cache_(std::make_unique<TextLayoutCache>()) {}

// Lends pointers to this object's own strings and font, so use the result at once and don't keep
// it. The order is that of TextLayoutFields: two swapped floats would still compile.
TextLayoutFields TextMesh::fields() const {
  return {&text,
          &font,
          &language,
          fontSize,
          characterSpacing,
          lineSpacing,
          preferredWidth,
          preferredHeight,
          alignment,
          bold,
          italic,
          underline,
          wrap};
}

TextColors TextMesh::colors() const {
  return {color,         enableVertexGradient, topLeftColor,
          topRightColor, bottomLeftColor,      bottomRightColor};
}

bool TextMesh::refreshLayout() { return cache_->refresh(fields()); }

const TextLayout& TextMesh::layout() const { return cache_->layout(); }

Vec2 TextMesh::boxSize() {
  refreshLayout();
  return cache_->box();
}

Vec2 TextMesh::preferredSize() {
  refreshLayout();
  return {layout().preferredWidth(), layout().preferredHeight()};
}

void TextMesh::draw(RenderContext& ctx) {
  refreshLayout();
  const Mat4 toWorld = transform().worldMatrix();
  const Mat4 toLocal = toWorld.inverse();
  if (!finite(toLocal)) return;  // a zero scale: nothing visible
  DrawList& list = ctx.list();
  std::vector<Vertex>& placed = placed_;
  auto emit = [&](std::span<const UiVertex> v, std::span<const std::uint32_t> indices) {
    // Resized for one mesh at a time (underlay, face, underlines), keeping its capacity between
    // draws.
    placed.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      placed[i] = {toWorld.transformPoint({v[i].position.x, v[i].position.y, 0}), v[i].uv,
                   toRgba8(v[i].color)};
    list.addMesh(placed, indices);
  };
  const TextMaterial& look = activeTextMaterial() ? *activeTextMaterial() : defaultLook();
  // The box is centred on the local origin. The list holds world positions, so the inverse world
  // matrix leads back to the text's plane.
  drawTextPasses(*cache_, look, colors(), {0, 0}, list, ctx, emit, [&] { return toLocal; });
}

void TextMesh::reflect(TypeBuilder<TextMesh>& b) {
  reflectSettings(b);
  b.field("preferredWidth", &TextMesh::preferredWidth)
      .field("preferredHeight", &TextMesh::preferredHeight)
      .field("color", &TextMesh::color);
}

}  // namespace engine
