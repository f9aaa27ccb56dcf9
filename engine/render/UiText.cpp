/*
 * Lays out text as glyph quads and adds them to a canvas, with one glyph atlas shared by the
 * texts. populate() and preferredSize() both go through ensureLayout(), which keeps a layout until
 * the text, style, box, font or atlas puts it out of date. populate() lays out before it asks
 * SharedText for the texture, because building a layout can add glyphs that the texture must
 * contain.
 */
#include "engine/render/UiText.h"

#include <algorithm>
#include <memory>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/render/FontAsset.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

namespace {

// One atlas for every UI text, its glyphs as white with coverage in alpha so the UI shader
// draws them. Coverage comes from the distance field with an edge about two texels wide,
// which stays smooth from half to twice the bucket sizes the atlas renders at.
struct SharedText {
  GlyphAtlas atlas{GlyphAtlas::Options{.width = 1024, .height = 1024}};
  std::shared_ptr<Texture> texture;

  Texture* upToDate(GpuContext& gpu) {
    // Serves just to tell whether the atlas changed; the whole atlas is converted again below,
    // whatever part is new.
    AtlasUpload up = atlas.takeUpload();
    // The onGpu() test covers a change of GPU context: Texture drops its CPU pixels once uploaded,
    // so they have to be made again from the atlas.
    if (!texture || !up.empty() || !texture->onGpu(gpu)) {
      const int w = atlas.width(), h = atlas.height();
      // Filling with 255 makes the colour white, and the loop then writes alpha alone.
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
      auto field = atlas.pixels();
      const float k = 2.0f * static_cast<float>(atlas.spread()) / 4.0f;  // 2-texel edge
      for (std::size_t i = 0; i < field.size(); ++i) {
        // Steepens the field around its midpoint, which is the glyph's edge. With a spread of 8, k
        // is 4: a field value of 128 gives an alpha of about 130, 160 is clamped to 255 and 90 to
        // 0.
        float d = (static_cast<float>(field[i]) / 255.0f - 0.5f) * k + 0.5f;
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(d, 0.0f, 1.0f) * 255.0f + 0.5f);
      }
      if (!texture) texture = std::make_shared<Texture>(w, h);
      texture->setPixels(w, h, rgba);
    }
    return texture.get();
  }
};

SharedText& shared() {
  // Built at the first call, so the atlas takes no memory until a text needs it.
  static SharedText s;
  return s;
}

HorizontalAlign horizontalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return HorizontalAlign::Center;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return HorizontalAlign::Right;
    // The left anchors end up here, as the upper ones do in verticalOf().
    default:
      return HorizontalAlign::Left;
  }
}

VerticalAlign verticalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return VerticalAlign::Middle;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return VerticalAlign::Bottom;
    default:
      return VerticalAlign::Top;
  }
}

}  // namespace

// The cached layout and the values it was built from are not in the list, so they are not carried
// over to the copy.
UiText::UiText(const UiText& o)
    : Graphic(o),
      text(o.text),
      font(o.font),
      fontSize(o.fontSize),
      alignment(o.alignment),
      lineSpacing(o.lineSpacing),
      characterSpacing(o.characterSpacing),
      bold(o.bold),
      italic(o.italic),
      wrap(o.wrap) {}

// Brings layout_ up to date for the given box. False means there is no font to lay out with; a
// build that throws still returns true, with an empty layout, so callers draw nothing and need no
// case for it.
bool UiText::ensureLayout(Vec2 box) {
  SharedText& s = shared();
  // The clamped size is also what the cache compares, so changing fontSize beyond a limit does not
  // cause a new layout.
  float size = std::clamp(fontSize, 0.01f, static_cast<float>(limits::kTextMaxPixelSize));
  bool sameSettings = laidOut_ && laidText_ == text && laidSize_ == size &&
                      laidLine_ == lineSpacing && laidSpacing_ == characterSpacing &&
                      laidBold_ == bold && laidItalic_ == italic && laidWrap_ == wrap &&
                      laidAlign_ == alignment && laidBox_ == box && laidFont_ == font.get();
  if (sameSettings && failed_) return true;  // reported once; nothing to draw until it changes
  if (sameSettings && !layout_.needsRebuild(s.atlas)) {
    // When the glyphs have merely moved in the atlas, the layout is kept and just its texture
    // coordinates are renewed, which saves a full build.
    if (layout_.uvsStale(s.atlas)) layout_.refreshUvs(s.atlas);
    return true;
  }
  const FontChain& fonts = font ? font->chain() : FontAsset::fallbacks();
  // Nothing is recorded on this path, so the next call tries again and picks up fonts that have
  // become available.
  if (fonts.empty()) return false;
  TextStyle style;
  style.fonts = fonts;
  style.pixelSize = size;
  style.lineSpacing = lineSpacing;
  style.characterSpacing = characterSpacing;
  style.bold = bold;
  style.italic = italic;
  style.wrap = wrap;
  style.align = horizontalOf(alignment);
  style.verticalAlign = verticalOf(alignment);
  style.boxWidth = std::max(box.x, 0.0f);
  style.boxHeight = std::max(box.y, 0.0f);
  // Cleared before each build, so a text that failed gets a new try once a setting changes.
  failed_ = false;
  try {
    layout_ = TextLayout::build(text, style, s.atlas);
  } catch (const std::exception& e) {
    failed_ = true;
    // Kept as laid out (empty) for these settings, so a bad text is reported once, not each
    // frame.
    log::error(cat("UI text on '", object().name(), "': ", e.what()));
    layout_ = TextLayout();
  }
  laidOut_ = true;
  laidText_ = text;
  laidSize_ = size;
  laidLine_ = lineSpacing;
  laidSpacing_ = characterSpacing;
  laidBold_ = bold;
  laidItalic_ = italic;
  laidWrap_ = wrap;
  laidAlign_ = alignment;
  laidBox_ = box;
  laidFont_ = font.get();
  return true;
}

// Measures within the present rect, so with wrapping on the result can depend on the rect's width.
// Gives a zero size when there is no font.
Vec2 UiText::preferredSize() {
  Rect r = transform().rect();
  if (!ensureLayout({r.width, r.height})) return {};
  return {layout_.preferredWidth(), layout_.preferredHeight()};
}

void UiText::populate(GraphicContext& ctx) {
  if (text.empty()) return;
  Rect r = transform().rect();
  if (!ensureLayout({r.width, r.height})) return;
  SharedText& s = shared();
  ctx.setMaterial(material.get());
  ctx.setTexture(s.upToDate(ctx.render().gpu()));
  // Layout space is y down from the rect's top-left.
  const float top = r.y + r.height;
  // The flip turns a quad's max.y into its lower edge: in a rect at y 0 with height 100, a glyph
  // from 10 to 30 down the layout spans y 70 to 90.
  for (const GlyphQuad& q : layout_.quads())
    ctx.addRect({r.x + q.min.x, top - q.max.y}, {r.x + q.max.x, top - q.min.y}, color, q.uvMin,
                q.uvMax);
  if (!layout_.underlines().empty()) {
    // Underlines are plain bars in the text colour, so they need no texture; adding them after the
    // glyphs means one texture change. The cast picks the Texture* overload, since setTexture()
    // also takes the other kind of texture UiRawImage passes.
    ctx.setTexture(static_cast<Texture*>(nullptr));
    for (const auto& u : layout_.underlines())
      ctx.addRect({r.x + u.min.x, top - u.max.y}, {r.x + u.max.x, top - u.min.y}, color);
  }
}

void UiText::reflect(TypeBuilder<UiText>& b) {
  b.field("text", &UiText::text)
      .field("font", &UiText::font)
      .field("fontSize", &UiText::fontSize)
      .field("alignment", &UiText::alignment)
      .field("lineSpacing", &UiText::lineSpacing)
      .field("characterSpacing", &UiText::characterSpacing)
      .field("bold", &UiText::bold)
      .field("italic", &UiText::italic)
      .field("wrap", &UiText::wrap);
  b.method("setText", &UiText::setText);
}

}  // namespace engine
