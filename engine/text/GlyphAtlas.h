// The single-channel texture that holds every signed-distance glyph drawn so far, rendered on
// first use and cached per font, glyph, size bucket and synthesised style. The renderer uploads
// pixels() as one R8 texture, re-uploading only what takeUpload() reports changed.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/text/SdfGenerator.h"

namespace engine {

class Font;

// Faux styles applied to the outline when the face lacks the real one.
struct GlyphSynthesis {
  bool bold = false;
  bool italic = false;
  friend bool operator==(GlyphSynthesis, GlyphSynthesis) = default;
};

// A glyph's place in the atlas. The rectangle is in texels and includes the field's spread on
// every side; left and top place its top-left corner relative to the pen position on the
// baseline, in pixels at `bucket` size (y up, as fonts measure). width == 0 for glyphs with no
// ink (spaces, marks the font leaves empty, glyphs too large to render).
struct AtlasGlyph {
  int x = 0, y = 0, width = 0, height = 0;
  float left = 0, top = 0;
  int bucket = 0;
  bool empty() const { return width == 0 || height == 0; }
};

// Texels changed since the last takeUpload(). fullTexture: the atlas changed size (or was
// reset); the texture must be recreated at width() x height() and uploaded whole.
struct AtlasUpload {
  int x = 0, y = 0, width = 0, height = 0;
  bool fullTexture = false;
  bool empty() const { return !fullTexture && (width == 0 || height == 0); }
};

class GlyphAtlas {
 public:
  struct Options {
    int width = 256;  // initial size, texels; rounded up to a power of two
    int height = 256;
    int spread = 8;  // field spread in texels at bucket size, 2..32
    int maxSide = limits::kTextAtlasMaxSide;
  };

  GlyphAtlas();
  explicit GlyphAtlas(Options options);

  // Glyphs are rendered at one of a few sizes and scaled, so nearby sizes share one entry.
  static int bucketFor(float pixelSize);
  // A text with more distinct glyphs than these takes the next smaller bucket (drawn scaled up
  // from it): at 128 a full atlas holds about 800 glyphs, at 64 about 2,500, so a long text at a
  // large size would otherwise reset the atlas while it is built, and again on every frame.
  static constexpr std::size_t kMaxTextGlyphsAt128 = 200;
  static constexpr std::size_t kMaxTextGlyphsAt64 = 600;
  // The largest size to ask the atlas for on behalf of a text of `distinctGlyphs` glyphs.
  static float sizeForText(float pixelSize, std::size_t distinctGlyphs);

  // The glyph's entry, rendered and packed on first use. A glyph FreeType cannot render, or
  // whose bitmap exceeds limits::kTextGlyphMaxSide, is stored as empty (nothing is drawn).
  AtlasGlyph glyph(const Font& font, std::uint32_t glyphId, float pixelSize,
                   GlyphSynthesis synthesis = {});

  int width() const { return width_; }
  int height() const { return height_; }
  int spread() const { return spread_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::size_t glyphCount() const { return entries_.size(); }

  // Growing keeps every glyph at its texel rectangle (normalised UVs change: resizeCount()
  // counts that). When full at the maximum size the atlas is cleared and refilled from scratch;
  // every earlier entry is then invalid and resetCount() increases.
  std::uint64_t resizeCount() const { return resizeCount_; }
  std::uint64_t resetCount() const { return resetCount_; }

  AtlasUpload takeUpload();

  // Drops every glyph (for instance when fonts are unloaded); counts as a reset.
  void clear();

 private:
  struct Key {
    std::uint64_t font;
    std::uint32_t glyph;
    std::uint16_t bucket;
    std::uint8_t synth;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Shelf {
    int y, height, x;
  };

  bool pack(int w, int h, int& outX, int& outY);
  bool grow();
  void markDirty(int x, int y, int w, int h);

  int width_, height_, spread_, maxSide_;
  std::vector<std::uint8_t> pixels_;
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  std::unordered_map<Key, AtlasGlyph, KeyHash> entries_;
  std::uint64_t resizeCount_ = 0, resetCount_ = 0;
  AtlasUpload dirty_;
  SdfGenerator sdf_;
  std::vector<std::uint8_t> coverage_, field_;
};

}  // namespace engine
