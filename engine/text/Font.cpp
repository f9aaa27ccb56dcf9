/*
 * Turns a font's bytes into a face that FreeType and HarfBuzz both read from one shared buffer,
 * and answers questions about its names, glyphs and line metrics. The bytes are copied into memory
 * or mapped, then go through one loading routine that throws TextError for data it rejects, so a
 * caller that receives a Font has its library handles set. Impl holds those handles and keeps the
 * bytes alive until both libraries have let go of them.
 */
#include "engine/text/Font.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/text/detail/FontImpl.h"
#include FT_TRUETYPE_TABLES_H
#include "engine/text/TextError.h"

namespace engine {

namespace {

// Starts at 1, so 0 never names a constructed font at the start; atomic, so fonts created on
// different threads still get different ids.
std::atomic<std::uint64_t> nextFontId{1};

// Fonts claiming an em outside this range are broken or hostile; every scale below divides by it.
constexpr int kMinUnitsPerEm = 16;
constexpr int kMaxUnitsPerEm = 16384;

}  // namespace

// Runs from user to provider: FT_Done_FreeType also frees the library's faces, so the face has to
// go first. The null checks matter because a throw in fromBytes leaves the later handles unset.
// The bytes member is destroyed after this body, when nothing reads it any more.
Font::Impl::~Impl() {
  if (hbFont) hb_font_destroy(hbFont);
  if (hbFace) hb_face_destroy(hbFace);
  if (blob) hb_blob_destroy(blob);
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

Font::Font() : impl_(std::make_unique<Impl>()), id_(nextFontId.fetch_add(1)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

namespace {
std::uintmax_t boundedFontSize(const std::string& path) {
  // The error_code overload keeps a missing file from throwing filesystem_error, so callers see
  // only TextError from this check.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw TextError(cat("cannot read font file ", path, ": ", ec.message()));
  if (size > limits::kFontMaxFileBytes) {
    throw TextError(cat("font file ", path, " is ", size, " bytes, more than the limit of ",
                        limits::kFontMaxFileBytes));
  }
  return size;
}
}  // namespace

FontBytes::~FontBytes() {
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(mapped_), mappedSize_);
}

std::shared_ptr<const FontBytes> FontBytes::mapFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TextError(cat("cannot open font file ", path));
  struct stat st {};
  void* at = MAP_FAILED;
  // A failed fstat, a non-regular file and an empty one all leave `at` as MAP_FAILED, so one test
  // below covers them after the descriptor is closed. The mapping stays valid without the
  // descriptor.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) throw TextError(cat("cannot map font file ", path));
  // The default constructor is private, so make_shared cannot be used here.
  std::shared_ptr<FontBytes> bytes(new FontBytes());
  bytes->mapped_ = static_cast<const std::uint8_t*>(at);
  bytes->mappedSize_ = static_cast<std::size_t>(st.st_size);
  return bytes;
}

Font::Bytes Font::readFile(const std::string& path) {
  const std::uintmax_t size = boundedFontSize(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TextError(cat("cannot open font file ", path));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // Catches a file that became shorter between measuring and reading.
  if (static_cast<std::uint64_t>(in.gcount()) != size) {
    throw TextError(cat("font file ", path, " could not be read completely"));
  }
  return std::make_shared<const FontBytes>(std::move(bytes));
}

Font::Bytes Font::mapSystemFile(const std::string& path) {
  // Called for its checks alone; the size is measured again when the file is mapped.
  boundedFontSize(path);
  return FontBytes::mapFile(path);
}

std::shared_ptr<Font> Font::fromFile(const std::string& path, int faceIndex) {
  return fromBytes(readFile(path), faceIndex, path);
}

std::shared_ptr<Font> Font::fromBytes(Bytes bytes, int faceIndex, std::string label) {
  if (!bytes || bytes->empty()) throw TextError(cat("font ", label, " is empty"));
  // Repeated here because bytes may come straight from a caller without passing through readFile.
  if (bytes->size() > limits::kFontMaxFileBytes) {
    throw TextError(cat("font ", label, " is ", bytes->size(), " bytes, more than the limit of ",
                        limits::kFontMaxFileBytes));
  }
  // FreeType takes a negative index as a query about the file, not as a face to open.
  if (faceIndex < 0) throw TextError(cat("font ", label, ": bad face index ", faceIndex));

  std::shared_ptr<Font> font(new Font());
  font->label_ = std::move(label);
  Impl& im = *font->impl_;
  // Stored before FreeType opens them, since a memory face reads the buffer in place. From here on
  // a throw destroys the font, and ~Impl releases whatever was created so far.
  im.bytes = std::move(bytes);

  if (FT_Error err = FT_Init_FreeType(&im.library)) {
    im.library = nullptr;
    throw TextError(cat("font ", font->label_, ": FreeType could not start (error ", err, ")"));
  }
  if (FT_Error err =
          FT_New_Memory_Face(im.library, im.bytes->data(), static_cast<FT_Long>(im.bytes->size()),
                             faceIndex, &im.face)) {
    im.face = nullptr;
    throw TextError(
        cat("font ", font->label_, " is not a usable font file (FreeType error ", err, ")"));
  }
  if (!FT_IS_SCALABLE(im.face)) {
    throw TextError(
        cat("font ", font->label_, " has no outlines (bitmap-only fonts are not supported)"));
  }
  if (im.face->num_glyphs <= 0) throw TextError(cat("font ", font->label_, " has no glyphs"));
  if (im.face->units_per_EM < kMinUnitsPerEm || im.face->units_per_EM > kMaxUnitsPerEm) {
    throw TextError(
        cat("font ", font->label_, " has an invalid em size of ", im.face->units_per_EM, " units"));
  }

  // HarfBuzz reads the same bytes; the blob does not copy and does not own them (the Impl does).
  im.blob = hb_blob_create(reinterpret_cast<const char*>(im.bytes->data()),
                           static_cast<unsigned>(im.bytes->size()), HB_MEMORY_MODE_READONLY,
                           nullptr, nullptr);
  im.hbFace = hb_face_create(im.blob, static_cast<unsigned>(faceIndex));
  // hb_face_create does not return null for bad data but an empty face, so a glyph count of zero
  // is the sign of failure.
  if (hb_face_get_glyph_count(im.hbFace) == 0) {
    throw TextError(cat("font ", font->label_, " could not be read for shaping"));
  }
  im.hbFont = hb_font_create(im.hbFace);
  // With the scale equal to the em size, HarfBuzz reports positions in font units, independent of
  // pixel size.
  hb_font_set_scale(im.hbFont, im.face->units_per_EM, im.face->units_per_EM);
  return font;
}

std::string Font::familyName() const {
  // FreeType leaves the name null when the font has none, and a std::string must not be built from
  // null.
  return impl_->face->family_name ? impl_->face->family_name : "";
}

std::string Font::styleName() const {
  return impl_->face->style_name ? impl_->face->style_name : "";
}

bool Font::isBold() const { return (impl_->face->style_flags & FT_STYLE_FLAG_BOLD) != 0; }

bool Font::isItalic() const { return (impl_->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

int Font::unitsPerEm() const { return impl_->face->units_per_EM; }

std::size_t Font::glyphCount() const { return static_cast<std::size_t>(impl_->face->num_glyphs); }

std::uint32_t Font::glyphIndex(char32_t codepoint) const {
  hb_codepoint_t glyph = 0;
  // A failed lookup gives glyph 0, which is what hasGlyph tests for.
  if (!hb_font_get_nominal_glyph(impl_->hbFont, codepoint, &glyph)) return 0;
  return glyph;
}

FontMetrics Font::metrics(float pixelSize) const {
  const FT_Face face = impl_->face;
  // Converts font units to pixels: at 20 pixels and 1000 units per em the scale is 0.02, so an
  // ascender of 800 becomes 16.
  const float scale = pixelSize / static_cast<float>(face->units_per_EM);
  FontMetrics m;
  // The OS/2 typographic values are what designers set for line spacing; hhea is the fallback.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. Bit 7 of fsSelection is the font's
  // own request to use the typographic values.
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & (1u << 7)) != 0) {
    m.ascender = os2->sTypoAscender * scale;
    m.descender = os2->sTypoDescender * scale;
    m.lineGap = os2->sTypoLineGap * scale;
  } else {
    m.ascender = face->ascender * scale;
    m.descender = face->descender * scale;
    // The height includes the gap, and the descender is negative: 1200 - 900 + (-200) leaves a gap
    // of 100 units.
    m.lineGap = std::max(0, face->height - face->ascender + face->descender) * scale;
  }
  if (m.ascender <= m.descender) {  // nonsense from a broken font: fall back to the em box
    m.ascender = 0.8f * pixelSize;
    m.descender = -0.2f * pixelSize;
    m.lineGap = 0;
  }
  m.lineGap = std::max(0.0f, m.lineGap);
  // A thickness of zero or less would draw no line, so both underline values are then derived from
  // the pixel size: -2 and 1 at 20 pixels.
  if (face->underline_thickness > 0) {
    m.underlinePosition = face->underline_position * scale;
    m.underlineThickness = face->underline_thickness * scale;
  } else {
    m.underlinePosition = -0.1f * pixelSize;
    m.underlineThickness = 0.05f * pixelSize;
  }
  return m;
}

}  // namespace engine
