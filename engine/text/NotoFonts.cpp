/*
 * Maps a script to its font files, locates one under the font root and assembles the faces found
 * into a fallback chain. Both loadChain() overloads go through find(), which calls findFile() for
 * the path and, for rows that name a family, faceWithFamily() for the index inside the collection.
 * Nothing is remembered between calls except root_, so each call looks at the disk again.
 */
#include "engine/text/NotoFonts.h"

#include <ft2build.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>
#include FT_FREETYPE_H

#include "engine/core/Log.h"

namespace engine {

namespace {

struct Entry {
  TextScript script;
  std::string_view name;
  std::string_view regular;
  std::string_view bold;
  std::string_view family;  // inside a collection; empty for single-face files
};

// Latin has to stay first, because entryFor() falls back to row 0. Korean and Chinese name the
// same two files and differ only in the family looked up inside them.
constexpr std::array<Entry, 8> kEntries{{
    {TextScript::Latin, "Latin", "NotoSans-Regular.ttf", "NotoSans-Bold.ttf", ""},
    {TextScript::Vietnamese, "Vietnamese", "NotoSans-Regular.ttf", "NotoSans-Bold.ttf", ""},
    {TextScript::Devanagari, "Devanagari", "NotoSansDevanagari-Regular.ttf",
     "NotoSansDevanagari-Bold.ttf", ""},
    {TextScript::Gujarati, "Gujarati", "NotoSansGujarati-Regular.ttf", "NotoSansGujarati-Bold.ttf",
     ""},
    {TextScript::Gurmukhi, "Gurmukhi", "NotoSansGurmukhi-Regular.ttf", "NotoSansGurmukhi-Bold.ttf",
     ""},
    {TextScript::Korean, "Korean", "NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc",
     "Noto Sans CJK KR"},
    {TextScript::Chinese, "Chinese", "NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc",
     "Noto Sans CJK SC"},
    {TextScript::Arabic, "Arabic", "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf", ""},
}};

const Entry& entryFor(TextScript script) {
  for (const Entry& e : kEntries) {
    if (e.script == script) return e;
  }
  return kEntries[0];
}

// Where Debian puts the files; anything else under the root is searched only if these miss.
constexpr std::array<std::string_view, 2> kKnownFolders{"truetype/noto", "opentype/noto"};
// Entries directly under the root have depth 0, so files up to four folders down are still seen.
constexpr int kMaxSearchDepth = 4;

// The face of a collection whose family is `family`, read with FreeType from the file itself.
std::optional<int> faceWithFamily(const std::string& path, std::string_view family) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return std::nullopt;
  std::optional<int> found;
  FT_Face face = nullptr;
  // Index -1 opens no particular face; it serves to read num_faces. That handle is released before
  // the loop reuses the variable.
  if (FT_New_Face(lib, path.c_str(), -1, &face) == 0) {
    const FT_Long count = std::min<FT_Long>(face->num_faces, 64);
    FT_Done_Face(face);
    for (FT_Long i = 0; i < count && !found; ++i) {
      if (FT_New_Face(lib, path.c_str(), i, &face) != 0) continue;
      // The name belongs to the face and may be null, so it is compared before FT_Done_Face. The
      // match is exact, including case.
      if (face->family_name && family == face->family_name) found = static_cast<int>(i);
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(lib);
  return found;
}

}  // namespace

std::string_view textScriptName(TextScript script) { return entryFor(script).name; }

NotoFonts::NotoFonts(std::string fontRoot) : root_(std::move(fontRoot)) {}

std::optional<std::string> NotoFonts::findFile(std::string_view fileName) const {
  namespace fs = std::filesystem;
  // With an error_code a missing folder or root reads as "not found" instead of throwing.
  std::error_code ec;
  for (std::string_view folder : kKnownFolders) {
    fs::path p = fs::path(root_) / folder / fileName;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it.depth() >= kMaxSearchDepth) it.disable_recursion_pending();
    // The name is compared first, so the file type is queried for matching names alone. If several
    // folders hold the name, the first one the walk meets wins.
    if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
  }
  return std::nullopt;
}

std::optional<NotoFonts::Location> NotoFonts::find(TextScript script, bool bold) const {
  const Entry& e = entryFor(script);
  auto path = findFile(bold ? e.bold : e.regular);
  if (!path) return std::nullopt;
  Location loc{*path, 0};
  if (!e.family.empty()) {
    auto index = faceWithFamily(*path, e.family);
    // A collection without the wanted family counts as not installed; returning face 0 would
    // silently give another region's forms.
    if (!index) return std::nullopt;
    loc.faceIndex = *index;
  }
  return loc;
}

FontChain NotoFonts::loadChain(std::span<const TextScript> scripts, bool bold) const {
  // Asking for {Chinese, Korean} gives the order Latin, Chinese: the first CJK script named
  // decides the face.
  std::vector<TextScript> order{TextScript::Latin};
  bool cjkTaken = false;
  for (TextScript s : scripts) {
    const bool cjk = s == TextScript::Korean || s == TextScript::Chinese;
    if (cjk && cjkTaken) continue;
    cjkTaken = cjkTaken || cjk;
    order.push_back(s);
  }

  FontChain chain;
  std::vector<std::pair<std::string, int>> loaded;
  std::map<std::string, Font::Bytes> files;  // one read per file, shared by its faces
  for (TextScript s : order) {
    auto loc = find(s, bold);
    if (!loc) {
      log::warning(cat("No Noto font for ", textScriptName(s), " under ", root_,
                       ": its characters fall back to the missing-glyph box"));
      continue;
    }
    const std::pair<std::string, int> key{loc->path, loc->faceIndex};
    // Vietnamese resolves to the same path and index as Latin, so it is dropped here and adds no
    // second copy to the chain.
    if (std::find(loaded.begin(), loaded.end(), key) != loaded.end()) continue;
    loaded.push_back(key);
    auto& bytes = files[loc->path];
    if (!bytes) bytes = Font::mapSystemFile(loc->path);
    chain.add(Font::fromBytes(bytes, loc->faceIndex, loc->path));
  }
  return chain;
}

FontChain NotoFonts::loadChain(bool bold) const {
  // Latin is left out because the other overload puts it first, and Vietnamese because it uses the
  // Latin file. Chinese comes before Korean, so its face is the one taken.
  static constexpr std::array<TextScript, 6> kAll{TextScript::Devanagari, TextScript::Gujarati,
                                                  TextScript::Gurmukhi,   TextScript::Arabic,
                                                  TextScript::Chinese,    TextScript::Korean};
  return loadChain(kAll, bold);
}

}  // namespace engine
