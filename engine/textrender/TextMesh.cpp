#include "engine/textrender/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/gfx/DrawList.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/textrender/FontAsset.h"
#include "engine/textrender/TextAtlasTexture.h"
#include "engine/textrender/TextMaterial.h"

namespace engine {

namespace {

float clampedSize(float size) {
  if (!std::isfinite(size)) return 0;
  return std::min(size, static_cast<float>(limits::kTextMaxPixelSize));
}

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

HorizontalAlign horizontalOf(TextMeshAlign a) {
  switch (a) {
    case TextMeshAlign::Left: return HorizontalAlign::Left;
    case TextMeshAlign::Right: return HorizontalAlign::Right;
    case TextMeshAlign::Justified: return HorizontalAlign::Justified;
    default: return HorizontalAlign::Center;
  }
}

const TextMaterial& defaultLook() {
  static const TextMaterial m;
  return m;
}

bool finite(const Mat4& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// Scratch kept between draws so a frame of many texts does not allocate.
struct Scratch {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  void quads(std::size_t n) {
    vertices.clear();
    indices.clear();
    vertices.reserve(n * 4);
    indices.reserve(n * 6);
  }
  void quad(const Vertex (&v)[4]) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v, v + 4);
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

TextMesh::TextMesh(const TextMesh& o)
    : Renderer(o),
      text(o.text),
      font(o.font),
      fontSize(o.fontSize),
      characterSpacing(o.characterSpacing),
      lineSpacing(o.lineSpacing),
      alignment(o.alignment),
      bold(o.bold),
      italic(o.italic),
      underline(o.underline),
      wrap(o.wrap),
      preferredWidth(o.preferredWidth),
      preferredHeight(o.preferredHeight),
      color(o.color),
      enableVertexGradient(o.enableVertexGradient),
      topLeftColor(o.topLeftColor),
      topRightColor(o.topRightColor),
      bottomLeftColor(o.bottomLeftColor),
      bottomRightColor(o.bottomRightColor),
      fontSharedMaterial(o.fontSharedMaterial),
      ownMaterial_(o.ownMaterial_ ? o.ownMaterial_->copy() : nullptr) {}

TextMaterial& TextMesh::fontMaterial() {
  if (!ownMaterial_) ownMaterial_ = fontSharedMaterial ? fontSharedMaterial->copy() : std::make_shared<TextMaterial>();
  return *ownMaterial_;
}

const TextMaterial* TextMesh::activeTextMaterial() const {
  return ownMaterial_ ? ownMaterial_.get() : fontSharedMaterial.get();
}

TextMesh::Key TextMesh::currentKey() const {
  return Key{text,
             font.get(),
             clampedSize(fontSize),
             finiteOr0(characterSpacing),
             finiteOr0(lineSpacing),
             std::max(finiteOr0(preferredWidth), 0.0f),
             std::max(finiteOr0(preferredHeight), 0.0f),
             alignment,
             bold,
             italic,
             underline,
             wrap};
}

bool TextMesh::matches(const Key& k) const {
  return k.text == text && k.font == font.get() && k.size == clampedSize(fontSize) &&
         k.spacing == finiteOr0(characterSpacing) && k.line == finiteOr0(lineSpacing) &&
         k.width == std::max(finiteOr0(preferredWidth), 0.0f) && k.height == std::max(finiteOr0(preferredHeight), 0.0f) &&
         k.align == alignment && k.bold == bold && k.italic == italic && k.underline == underline && k.wrap == wrap;
}

bool TextMesh::refreshLayout() {
  GlyphAtlas& atlas = TextAtlasTexture::shared().atlas();
  if (laidOut_ && matches(laid_) && !layout_.needsRebuild(atlas)) {
    if (layout_.uvsStale(atlas)) layout_.refreshUvs(atlas);
    return false;
  }
  Key key = currentKey();
  laidOut_ = false;
  layout_ = TextLayout();
  laid_ = key;
  laidFont_ = font;
  const FontChain& fonts = font ? font->chain() : FontAsset::fallbacks();
  if (key.size <= 0 || fonts.empty() || key.text.empty()) {
    laidOut_ = true;  // nothing to draw until a field changes
    return false;
  }
  TextStyle style;
  style.fonts = fonts;
  style.pixelSize = key.size;
  style.characterSpacing = key.spacing;
  style.lineSpacing = key.line;
  style.bold = key.bold;
  style.italic = key.italic;
  style.underline = key.underline;
  style.wrap = key.wrap;
  style.align = horizontalOf(key.align);
  style.verticalAlign = VerticalAlign::Middle;
  style.boxWidth = key.width;
  style.boxHeight = key.height;
  layout_ = TextLayout::build(key.text, style, atlas);
  laidOut_ = true;
  return true;
}

Vec2 TextMesh::boxSize() {
  refreshLayout();
  return {laid_.width > 0 ? laid_.width : layout_.preferredWidth(),
          laid_.height > 0 ? laid_.height : layout_.preferredHeight()};
}

Vec2 TextMesh::preferredSize() {
  refreshLayout();
  return {layout_.preferredWidth(), layout_.preferredHeight()};
}

void TextMesh::draw(RenderContext& ctx) {
  refreshLayout();
  if (layout_.quads().empty() && layout_.underlines().empty()) return;
  const TextMaterial& look = activeTextMaterial() ? *activeTextMaterial() : defaultLook();
  const Vec2 box = boxSize();
  const Mat4 toWorld = transform().worldMatrix();
  Mat4 toLocal = toWorld.inverse();
  if (!finite(toLocal)) return;  // a zero scale: nothing visible

  // Layout space (y down from the box's top-left) to the object's plane, centred.
  const float left = -box.x * 0.5f, top = box.y * 0.5f;
  auto place = [&](float x, float y, Vec2 shift) {
    return toWorld.transformPoint({left + x + shift.x, top - y + shift.y, 0});
  };
  const Vec2 boxMin{left, -top}, boxMax{-left, top};

  Texture* atlasTexture = TextAtlasTexture::shared().upToDate(ctx.gpu());
  DrawList& list = ctx.list();
  Scratch& s = scratch();
  const auto& quads = layout_.quads();

  auto glyphs = [&](Vec2 shift, bool gradient) {
    s.quads(quads.size());
    for (const GlyphQuad& q : quads) {
      Color tl = color, tr = color, br = color, bl = color;
      if (gradient) tl = tl * topLeftColor, tr = tr * topRightColor, br = br * bottomRightColor, bl = bl * bottomLeftColor;
      const Vertex v[4] = {{place(q.min.x, q.min.y, shift), {q.uvMin.x, q.uvMin.y}, toRgba8(tl)},
                           {place(q.max.x, q.min.y, shift), {q.uvMax.x, q.uvMin.y}, toRgba8(tr)},
                           {place(q.max.x, q.max.y, shift), {q.uvMax.x, q.uvMax.y}, toRgba8(br)},
                           {place(q.min.x, q.max.y, shift), {q.uvMin.x, q.uvMax.y}, toRgba8(bl)}};
      s.quad(v);
    }
    list.addMesh(s.vertices, s.indices);
  };

  if (!quads.empty()) {
    list.setTexture(ctx.texture(atlasTexture));
    if (look.underlayOn && look.underlayColor.a > 0) {
      list.setMaterial(look.resolve(ctx, true, boxMin, boxMax, toLocal));
      const float em = laid_.size;
      glyphs({finiteOr0(look.underlayOffset.x) * em, finiteOr0(look.underlayOffset.y) * em}, false);
    }
    list.setMaterial(look.resolve(ctx, false, boxMin, boxMax, toLocal));
    glyphs({0, 0}, enableVertexGradient);
  }
  if (!layout_.underlines().empty()) {
    // Plain rectangles in the face colour: the field has no glyph for a line of any length.
    Material plain;
    plain.setColor(Material::kTint, look.faceColor);
    list.setTexture(nullptr);
    list.setMaterial(plain);
    s.quads(layout_.underlines().size());
    const Rgba8 c = toRgba8(color);
    for (const UnderlineRect& u : layout_.underlines()) {
      const Vertex v[4] = {{place(u.min.x, u.min.y, {}), {0, 0}, c},
                           {place(u.max.x, u.min.y, {}), {1, 0}, c},
                           {place(u.max.x, u.max.y, {}), {1, 1}, c},
                           {place(u.min.x, u.max.y, {}), {0, 1}, c}};
      s.quad(v);
    }
    list.addMesh(s.vertices, s.indices);
  }
}

void TextMesh::reflect(TypeBuilder<TextMesh>& b) {
  b.field("text", &TextMesh::text)
      .field("font", &TextMesh::font)
      .field("fontSize", &TextMesh::fontSize)
      .field("characterSpacing", &TextMesh::characterSpacing)
      .field("lineSpacing", &TextMesh::lineSpacing)
      .field("alignment", &TextMesh::alignment)
      .field("bold", &TextMesh::bold)
      .field("italic", &TextMesh::italic)
      .field("underline", &TextMesh::underline)
      .field("wrap", &TextMesh::wrap)
      .field("preferredWidth", &TextMesh::preferredWidth)
      .field("preferredHeight", &TextMesh::preferredHeight)
      .field("color", &TextMesh::color)
      .field("enableVertexGradient", &TextMesh::enableVertexGradient)
      .field("topLeftColor", &TextMesh::topLeftColor)
      .field("topRightColor", &TextMesh::topRightColor)
      .field("bottomLeftColor", &TextMesh::bottomLeftColor)
      .field("bottomRightColor", &TextMesh::bottomRightColor)
      .field("fontSharedMaterial", &TextMesh::fontSharedMaterial);
  b.method("setText", &TextMesh::setText);
}

}  // namespace engine
