/*
 * Draws glyphs on demand as distance fields into one growing texture and remembers where each
 * lies. A request is reduced to font, glyph, size bucket and synthesis; on a miss the outline is
 * loaded, slanted or thickened, rasterised, turned into a field and packed on a shelf. When
 * nothing fits the texture doubles, and at its limit it is emptied, which makes boxes handed out
 * earlier stale. Changed texels gather in one pending upload that takeUpload hands over and
 * resets.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/text/detail/FontImpl.h"
#include FT_OUTLINE_H

namespace engine {

namespace {

constexpr int kMinSide = 64;
constexpr int kGutter = 1;                 // empty texels between glyphs so filtering never bleeds
constexpr FT_Fixed kItalicShear = 0x3333;  // 0.2 in 16.16: about 11 degrees of slant
// A shelf takes a glyph up to this much shorter than itself before a new shelf is opened.
constexpr float kShelfFitRatio = 0.7f;

// Doubles from lo until v is covered, capped at hi: with lo 64, a v of 300 gives 512.
int roundUpPow2(int v, int lo, int hi) {
  int p = lo;
  while (p < v && p < hi) p *= 2;
  return std::min(p, hi);
}

}  // namespace

std::size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
  std::uint64_t h = k.font * 0x9E3779B97F4A7C15ull;
  // The shifts keep the fields apart: synthesis in the lowest bits, the 16-bit bucket from bit 4,
  // the glyph from bit 20.
  h ^= (static_cast<std::uint64_t>(k.glyph) << 20) ^ (static_cast<std::uint64_t>(k.bucket) << 4) ^
       k.synth;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

GlyphAtlas::GlyphAtlas() : GlyphAtlas(Options{}) {}

GlyphAtlas::GlyphAtlas(Options options) {
  maxSide_ = std::clamp(options.maxSide, kMinSide, limits::kTextAtlasMaxSide);
  width_ = roundUpPow2(options.width, kMinSide, maxSide_);
  height_ = roundUpPow2(options.height, kMinSide, maxSide_);
  spread_ = std::clamp(options.spread, SdfGenerator::kMinSpread, SdfGenerator::kMaxSpread);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  // The first upload has to carry the whole texture, zeros included.
  dirty_.fullTexture = true;
}

// One drawn size serves a range of text sizes: 33 to 80 pixels share bucket 64, and anything above
// 128 is scaled up from bucket 128.
int GlyphAtlas::bucketFor(float pixelSize) {
  if (pixelSize <= 32.0f) return 32;
  if (pixelSize <= 80.0f) return 64;
  return 128;
}

// The caps are the upper edges of the buckets in bucketFor, so text with many distinct glyphs
// falls into a smaller bucket. A 120 pixel text over only the kMaxTextGlyphsAt128 limit returns 80
// and uses bucket 64.
float GlyphAtlas::sizeForText(float pixelSize, std::size_t distinctGlyphs) {
  if (distinctGlyphs > kMaxTextGlyphsAt64) return std::min(pixelSize, 32.0f);
  if (distinctGlyphs > kMaxTextGlyphsAt128) return std::min(pixelSize, 80.0f);
  return pixelSize;
}

AtlasGlyph GlyphAtlas::glyph(const Font& font, std::uint32_t glyphId, float pixelSize,
                             GlyphSynthesis synthesis) {
  const int bucket = bucketFor(pixelSize);
  const Key key{font.id(), glyphId, static_cast<std::uint16_t>(bucket),
                static_cast<std::uint8_t>((synthesis.bold ? 1 : 0) | (synthesis.italic ? 2 : 0))};
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;

  AtlasGlyph entry;
  entry.bucket = bucket;
  FT_Face face = font.impl().face;
  const bool loaded = glyphId < static_cast<std::uint32_t>(face->num_glyphs) &&
                      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(bucket)) == 0 &&
                      FT_Load_Glyph(face, glyphId, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
                      face->glyph->outline.n_points > 0;
  // Glyphs without an outline, such as a space, are cached with just their bucket, so they are not
  // loaded again on each request. The failure paths below do the same.
  if (!loaded) return entries_[key] = entry;

  FT_GlyphSlot slot = face->glyph;
  if (synthesis.italic) {
    FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  // The strength is in 1/64 pixel, about 1/24 of the em: bucket 64 gives 170, or some 2.7 pixels.
  if (synthesis.bold) FT_Outline_Embolden(&slot->outline, bucket * 64 / 24);

  // A hostile outline can claim any extent; measure before asking FreeType to rasterise it.
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const long boxW = (box.xMax - box.xMin) / 64;
  const long boxH = (box.yMax - box.yMin) / 64;
  if (boxW > limits::kTextGlyphMaxSide || boxH > limits::kTextGlyphMaxSide) {
    log::warning(cat("Glyph ", glyphId, " of ", font.label(), " is ", boxW, "x", boxH,
                     " pixels at size ", bucket, ", over the limit: not drawn"));
    return entries_[key] = entry;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
      slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
    return entries_[key] = entry;
  }
  const FT_Bitmap& bm = slot->bitmap;
  const int bw = static_cast<int>(bm.width);
  const int bh = static_cast<int>(bm.rows);
  // The box test above truncates to whole pixels, so the real bitmap is measured again before its
  // size is used for copying.
  if (bw == 0 || bh == 0 || bw > limits::kTextGlyphMaxSide || bh > limits::kTextGlyphMaxSide) {
    return entries_[key] = entry;
  }
  coverage_.resize(static_cast<std::size_t>(bw) * bh);
  const int pitch = bm.pitch;
  // A negative pitch means the top row is last in memory. With pitch -8 and 3 rows, row0 is buffer
  // + 16 and the copy walks down to buffer.
  const unsigned char* row0 = pitch >= 0 ? bm.buffer : bm.buffer - pitch * (bh - 1);
  for (int y = 0; y < bh; ++y) {
    std::memcpy(&coverage_[static_cast<std::size_t>(y) * bw], row0 + y * pitch,
                static_cast<std::size_t>(bw));
  }
  sdf_.generate(coverage_, bw, bh, spread_, field_);
  // The field reaches spread_ texels beyond the bitmap on each side.
  const int fw = bw + 2 * spread_;
  const int fh = bh + 2 * spread_;

  int px = 0, py = 0;
  // A field that cannot fit even an empty atlas of full size must stop here, or the loop below
  // would clear the atlas for nothing.
  if (fw + kGutter > maxSide_ || fh + kGutter > maxSide_) return entries_[key] = entry;
  // The gutter is reserved on the right and bottom only; the stored box leaves it out.
  while (!pack(fw + kGutter, fh + kGutter, px, py)) {
    if (grow()) continue;
    log::info(cat("Glyph atlas full at ", width_, "x", height_, ": cleared and refilled"));
    clear();
    if (!pack(fw + kGutter, fh + kGutter, px, py)) return entry;  // cannot happen: checked above
  }
  for (int y = 0; y < fh; ++y) {
    std::memcpy(&pixels_[static_cast<std::size_t>(py + y) * width_ + px],
                &field_[static_cast<std::size_t>(y) * fw], static_cast<std::size_t>(fw));
  }
  markDirty(px, py, fw, fh);
  entry.x = px;
  entry.y = py;
  entry.width = fw;
  entry.height = fh;
  // Moves the origin offsets out by the margin: with a spread of 8, a bitmap at left 2 and top 40
  // is stored as -6 and 48.
  entry.left = static_cast<float>(slot->bitmap_left - spread_);
  entry.top = static_cast<float>(slot->bitmap_top + spread_);
  return entries_[key] = entry;
}

bool GlyphAtlas::pack(int w, int h, int& outX, int& outY) {
  // A new shelf is opened below without a width test, so this check has to come first.
  if (w > width_) return false;
  Shelf* best = nullptr;
  for (Shelf& s : shelves_) {
    if (h > s.height || s.x + w > width_) continue;
    // Keeps low glyphs from wasting tall shelves: in a shelf of 40, a height of 30 passes the
    // minimum of 28 but 20 does not.
    if (static_cast<float>(h) < kShelfFitRatio * static_cast<float>(s.height)) continue;
    if (!best || s.height < best->height) best = &s;
  }
  if (!best && nextShelfY_ + h <= height_) {
    shelves_.push_back({nextShelfY_, h, 0});
    nextShelfY_ += h;
    best = &shelves_.back();
  }
  if (!best) {  // no room for a new shelf: accept a loose fit rather than grow
    for (Shelf& s : shelves_) {
      if (h <= s.height && s.x + w <= width_ && (!best || s.height < best->height)) best = &s;
    }
  }
  if (!best) return false;
  outX = best->x;
  outY = best->y;
  best->x += w;
  return true;
}

bool GlyphAtlas::grow() {
  // Keep the atlas near square; either way every texel stays where it was.
  if (width_ <= height_ && width_ < maxSide_) {
    const int newWidth = width_ * 2;
    // A wider texture changes the row stride, so rows are copied one by one; added height only
    // appends zeroed rows. Shelves need no update, as pack compares against the current size.
    std::vector<std::uint8_t> bigger(static_cast<std::size_t>(newWidth) * height_, 0);
    for (int y = 0; y < height_; ++y) {
      std::memcpy(&bigger[static_cast<std::size_t>(y) * newWidth],
                  &pixels_[static_cast<std::size_t>(y) * width_], static_cast<std::size_t>(width_));
    }
    pixels_ = std::move(bigger);
    width_ = newWidth;
  } else if (height_ < maxSide_) {
    height_ *= 2;
    pixels_.resize(static_cast<std::size_t>(width_) * height_, 0);
  } else {
    return false;
  }
  ++resizeCount_;
  dirty_ = AtlasUpload{};
  dirty_.fullTexture = true;
  return true;
}

void GlyphAtlas::clear() {
  entries_.clear();
  shelves_.clear();
  nextShelfY_ = 0;
  // Old texels must go, because new glyphs write only their own boxes and the gutters have to stay
  // empty.
  std::fill(pixels_.begin(), pixels_.end(), 0);
  ++resetCount_;
  dirty_ = AtlasUpload{};
  dirty_.fullTexture = true;
}

void GlyphAtlas::markDirty(int x, int y, int w, int h) {
  if (dirty_.fullTexture) return;
  if (dirty_.width == 0 || dirty_.height == 0) {
    dirty_ = AtlasUpload{x, y, w, h, false};
    return;
  }
  // The far edges are computed before x and y are overwritten. Joining 20x20 at (10,10) with 10x10
  // at (40,5) gives 40x25 at (10,5).
  const int x1 = std::max(dirty_.x + dirty_.width, x + w);
  const int y1 = std::max(dirty_.y + dirty_.height, y + h);
  dirty_.x = std::min(dirty_.x, x);
  dirty_.y = std::min(dirty_.y, y);
  dirty_.width = x1 - dirty_.x;
  dirty_.height = y1 - dirty_.y;
}

AtlasUpload GlyphAtlas::takeUpload() {
  // Each change is reported once, so the caller must apply the result before dropping it.
  AtlasUpload out = dirty_;
  dirty_ = AtlasUpload{};
  return out;
}

}  // namespace engine
