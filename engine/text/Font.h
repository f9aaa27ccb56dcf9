// One font face loaded from a file or from bytes (a user's font file, a font inside a bundle, a
// system Noto font). Fonts are untrusted input: the file is bounded and checked before use, and
// anything FreeType or HarfBuzz rejects is a TextError, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Vertical metrics at one pixel size, in pixels. Ascender is above the baseline (positive),
// descender below it (negative, as fonts store it); underlinePosition is the centre of the
// underline stroke relative to the baseline, negative below it.
struct FontMetrics {
  float ascender = 0;
  float descender = 0;
  float lineGap = 0;
  float underlinePosition = 0;
  float underlineThickness = 0;
};

// A font file's bytes: held in memory, or a read-only map of an installed system font, of which
// only the pages FreeType and HarfBuzz touch take memory (a CJK collection is 20 MB; finding
// that a character is not in it touches a few pages).
class FontBytes {
 public:
  explicit FontBytes(std::vector<std::uint8_t> bytes) : held_(std::move(bytes)) {}
  // Throws TextError when the file cannot be opened or mapped, or is empty.
  static std::shared_ptr<const FontBytes> mapFile(const std::string& path);
  ~FontBytes();
  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;

  const std::uint8_t* data() const { return mapped_ ? mapped_ : held_.data(); }
  std::size_t size() const { return mapped_ ? mappedSize_ : held_.size(); }
  bool empty() const { return size() == 0; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size(); }

 private:
  FontBytes() = default;
  std::vector<std::uint8_t> held_;
  const std::uint8_t* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
};

class Font {
 public:
  using Bytes = std::shared_ptr<const FontBytes>;

  // faceIndex selects a face inside a collection (.ttc); 0 for plain font files. Both throw
  // TextError for a missing file, a file over limits::kFontMaxFileBytes, bytes that are not a
  // scalable font, or a face index the file does not have.
  static std::shared_ptr<Font> fromFile(const std::string& path, int faceIndex = 0);
  // The bytes are shared, so several faces of one collection can use a single copy. `label`
  // names the font in error messages and logs.
  static std::shared_ptr<Font> fromBytes(Bytes bytes, int faceIndex = 0,
                                         std::string label = "font");

  // Reads the bytes of a font file, bounded by limits::kFontMaxFileBytes (checked before
  // reading). Throws TextError.
  static Bytes readFile(const std::string& path);
  // The same bound, the file mapped instead of read: for installed system fonts only, which
  // nothing shortens while they are in use (a mapped file cut short faults when read).
  static Bytes mapSystemFile(const std::string& path);

  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();

  // Unique in the process for the font's lifetime and never reused; caches key on it.
  std::uint64_t id() const { return id_; }
  const std::string& label() const { return label_; }
  std::string familyName() const;
  std::string styleName() const;
  // What the face itself is; a requested bold or italic that the face is not gets synthesised.
  bool isBold() const;
  bool isItalic() const;

  int unitsPerEm() const;
  std::size_t glyphCount() const;
  // 0 (the missing-glyph box) when the font has no glyph for the character.
  std::uint32_t glyphIndex(char32_t codepoint) const;
  bool hasGlyph(char32_t codepoint) const { return glyphIndex(codepoint) != 0; }
  FontMetrics metrics(float pixelSize) const;

  // Library handles for the text module's own sources (declared in detail/FontImpl.h).
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  Font();

  std::unique_ptr<Impl> impl_;
  std::uint64_t id_ = 0;
  std::string label_;
};

}  // namespace engine
