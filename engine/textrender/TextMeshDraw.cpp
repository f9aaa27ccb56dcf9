/*
 * Lays text out on demand and turns the result into triangles. refresh compares the caller's
 * fields with the key of the last layout and builds anew only on a difference or when the atlas
 * requires it. drawTextPasses reads that cached layout without checking it, so refresh must come
 * first. It maps layout space onto the text's plane, fills one shared scratch mesh per pass and
 * hands it to the caller's emit, which places it in the list.
 */
#include "engine/textrender/TextMeshDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/gfx/DrawList.h"
#include "engine/render/FontAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
#include "engine/text/TextError.h"
#include "engine/textrender/TextAtlasTexture.h"
#include "engine/textrender/TextMaterial.h"

namespace engine {

namespace {

// NaN never equals itself, so a NaN kept in the key would make refresh lay out again at each call.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// Infinity gives 0, not the maximum. A negative size passes through, and refresh then treats it as
// nothing to draw.
float clampedSize(float size) {
  if (!std::isfinite(size)) return 0;
  return std::min(size, static_cast<float>(limits::kTextMaxPixelSize));
}

HorizontalAlign horizontalOf(TextMeshAlign a) {
  switch (a) {
    case TextMeshAlign::Left:
      return HorizontalAlign::Left;
    case TextMeshAlign::Right:
      return HorizontalAlign::Right;
    case TextMeshAlign::Justified:
      return HorizontalAlign::Justified;
    // Center, and any value outside the enum.
    default:
      return HorizontalAlign::Center;
  }
}

// Scratch kept between draws so a frame of many texts does not allocate.
struct Scratch {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  // Clearing keeps the capacity. A quad takes 4 vertices and 6 indices.
  void begin(std::size_t quads) {
    vertices.clear();
    indices.clear();
    vertices.reserve(quads * 4);
    indices.reserve(quads * 6);
  }
  void quad(const UiVertex (&v)[4]) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v, v + 4);
    // Two triangles sharing the diagonal from corner 0 to corner 2. The second quad has base 4 and
    // gets 4, 5, 6, 4, 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  }
};

// One buffer serves all texts, so emit must take its data before the next begin.
Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

// A negative width or height becomes 0, which box() reads as the text's own extent. The
// conversions here must match those in refresh.
TextLayoutCache::Key TextLayoutCache::keyOf(const TextLayoutFields& f) {
  return Key{*f.text,
             f.font->get(),
             *f.language,
             clampedSize(f.size),
             finiteOr0(f.spacing),
             finiteOr0(f.line),
             std::max(finiteOr0(f.width), 0.0f),
             std::max(finiteOr0(f.height), 0.0f),
             f.align,
             f.bold,
             f.italic,
             f.underline,
             f.wrap};
}

bool TextLayoutCache::refresh(const TextLayoutFields& f) {
  GlyphAtlas& atlas = TextAtlasTexture::shared().atlas();
  const Key& k = key_;
  // Compares field by field, which spares the string copies a new Key would need. Each value is
  // converted as in keyOf: if a raw size above the limit were compared with the clamped one in the
  // key, they would never match and the text would be laid out at each call.
  const bool same =
      laidOut_ && k.text == *f.text && k.font == f.font->get() && k.language == *f.language &&
      k.size == clampedSize(f.size) && k.spacing == finiteOr0(f.spacing) &&
      k.line == finiteOr0(f.line) && k.width == std::max(finiteOr0(f.width), 0.0f) &&
      k.height == std::max(finiteOr0(f.height), 0.0f) && k.align == f.align && k.bold == f.bold &&
      k.italic == f.italic && k.underline == f.underline && k.wrap == f.wrap;
  if (same && !layout_.needsRebuild(atlas)) {
    // Only the texture coordinates are renewed; the glyph positions stand, so this doesn't count
    // as a new layout.
    if (layout_.uvsStale(atlas)) layout_.refreshUvs(atlas);
    return false;
  }
  // Stays false until key and style are in place, so an exception on the way makes the next call
  // start over.
  laidOut_ = false;
  layout_ = TextLayout();
  key_ = keyOf(f);
  // The key compares fonts by address. Owning the font keeps that address from being reused by
  // another one.
  font_ = *f.font;
  const FontChain& fonts = font_ ? font_->chain() : FontAsset::fallbacks();
  if (key_.size <= 0 || fonts.empty() || key_.text.empty()) {
    laidOut_ = true;  // nothing to draw until a field changes
    return false;
  }
  TextStyle style;
  style.fonts = fonts;
  style.pixelSize = key_.size;
  style.characterSpacing = key_.spacing;
  style.lineSpacing = key_.line;
  style.bold = key_.bold;
  style.italic = key_.italic;
  style.underline = key_.underline;
  style.wrap = key_.wrap;
  style.align = horizontalOf(key_.align);
  style.verticalAlign = VerticalAlign::Middle;
  style.boxWidth = key_.width;
  style.boxHeight = key_.height;
  style.language = key_.language;
  // Set before the build, so a text that fails is not shaped and logged again at each call.
  laidOut_ = true;
  try {
    layout_ = TextLayout::build(key_.text, style, atlas);
  } catch (const TextError& e) {
    // A text too long to shape (it comes from outside): shown as nothing until it changes.
    log::warning(cat("text: not laid out: ", e.what()));
    layout_ = TextLayout();
  }
  return true;
}

// With width 200, height 0 and a text 40 high the box is 200 by 40.
Vec2 TextLayoutCache::box() const {
  return {key_.width > 0 ? key_.width : layout_.preferredWidth(),
          key_.height > 0 ? key_.height : layout_.preferredHeight()};
}

void drawTextPasses(
    const TextLayoutCache& cache, const TextMaterial& look, const TextColors& colors,
    Vec2 boxCentre, DrawList& list, RenderContext& ctx,
    const std::function<void(std::span<const UiVertex>, std::span<const std::uint32_t>)>& emit,
    const std::function<Mat4()>& listToLocal) {
  const TextLayout& layout = cache.layout();
  if (layout.quads().empty() && layout.underlines().empty()) return;
  const Vec2 box = cache.box();
  // Layout space (y down from the box's top-left) to the text's plane.
  const float left = boxCentre.x - box.x * 0.5f, top = boxCentre.y + box.y * 0.5f;
  // For a 200 by 40 box centred on the origin, left is -100 and top is 20, so layout point (10, 5)
  // lands at (-90, 15).
  auto at = [&](float x, float y, Vec2 shift) {
    return Vec2{left + x + shift.x, top - y + shift.y};
  };
  const Vec2 boxMin{left, top - box.y}, boxMax{left + box.x, top};
  // Asked before any glyphs are emitted, because the canvas version adds probe vertices of its own
  // to the list.
  const Mat4 toLocal = look.faceTexture ? listToLocal() : Mat4{};
  Scratch& s = scratch();
  const auto& quads = layout.quads();

  auto glyphs = [&](Vec2 shift, bool gradient) {
    s.begin(quads.size());
    for (const GlyphQuad& q : quads) {
      Color tl = colors.color, tr = colors.color, br = colors.color, bl = colors.color;
      if (gradient)
        tl = tl * colors.topLeft, tr = tr * colors.topRight, br = br * colors.bottomRight,
        bl = bl * colors.bottomLeft;
      // Corners run top left, top right, bottom right, bottom left, as Scratch::quad expects.
      // min.y is the upper edge since layout y runs down. The colours must follow the same order.
      const UiVertex v[4] = {{at(q.min.x, q.min.y, shift), {q.uvMin.x, q.uvMin.y}, tl},
                             {at(q.max.x, q.min.y, shift), {q.uvMax.x, q.uvMin.y}, tr},
                             {at(q.max.x, q.max.y, shift), {q.uvMax.x, q.uvMax.y}, br},
                             {at(q.min.x, q.max.y, shift), {q.uvMin.x, q.uvMax.y}, bl}};
      s.quad(v);
    }
    emit(s.vertices, s.indices);
  };

  if (!quads.empty()) {
    list.setTexture(ctx.texture(TextAtlasTexture::shared().upToDate(ctx.gpu())));
    // Goes into the list ahead of the face, so that the face lies over it.
    if (look.underlayOn && look.underlayColor.a > 0) {
      list.setMaterial(look.resolve(ctx, true, boxMin, boxMax, toLocal));
      // The offset is in ems: 0.1 at size 36 moves the underlay 3.6 units. The clamped size is
      // used, so the offset keeps its proportion to the glyphs drawn.
      const float em = cache.size();
      glyphs({finiteOr0(look.underlayOffset.x) * em, finiteOr0(look.underlayOffset.y) * em}, false);
    }
    list.setMaterial(look.resolve(ctx, false, boxMin, boxMax, toLocal));
    glyphs({0, 0}, colors.gradient);
  }
  if (!layout.underlines().empty()) {
    // Plain rectangles in the face colour: the field has no glyph for a line of any length.
    Material plain;
    plain.setColor(Material::kTint, look.faceColor);
    list.setTexture(nullptr);
    list.setMaterial(plain);
    // Refills the buffers the glyphs used, which emit has already taken. Underlines get the text's
    // colour without the corner gradient.
    s.begin(layout.underlines().size());
    for (const UnderlineRect& u : layout.underlines()) {
      const UiVertex v[4] = {{at(u.min.x, u.min.y, {}), {0, 0}, colors.color},
                             {at(u.max.x, u.min.y, {}), {1, 0}, colors.color},
                             {at(u.max.x, u.max.y, {}), {1, 1}, colors.color},
                             {at(u.min.x, u.max.y, {}), {0, 1}, colors.color}};
      s.quad(v);
    }
    emit(s.vertices, s.indices);
  }
}

}  // namespace engine
