/*
 * Decides whether an entry name from an archive is acceptable, brings it into one standard form,
 * and makes names printable for messages. Checking covers the raw bytes first and then the path
 * parts, from which the normalised name is rebuilt. The key for finding duplicates is taken from
 * that normalised form, while the display form accepts arbitrary bytes, because it has to show
 * refused names too.
 */
#include "engine/archive/EntryName.h"

#include <cstdint>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine::archive_detail {
namespace {

// Decodes each sequence instead of only matching bit patterns, since some well-shaped sequences
// are still invalid. E2 82 AC decodes to 0x20AC and passes.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto cc = static_cast<std::uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Refuses values written longer than needed, such as C0 80 for 0, as well as surrogates and
    // values above the Unicode range.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// An empty result means the name is accepted. `normalised` is written only then, so after a
// refusal it keeps its old content.
std::string_view checkEntryName(std::string_view raw, std::string& normalised) {
  if (raw.empty()) return "empty name";
  if (raw.size() > limits::kArchiveMaxNameBytes) return "name longer than the limit";
  for (char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return "NUL character in name";
    if (c < 0x20 || c == 0x7F) return "control character in name";
    if (c == '\\') return "backslash in name";
  }
  if (raw.front() == '/') return "absolute path";
  if (raw.size() >= 2 && raw[1] == ':' &&
      ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))) {
    return "drive letter in name";
  }
  if (!validUtf8(raw)) return "name is not UTF-8";

  const bool directory = raw.back() == '/';
  std::string out;
  std::size_t start = 0;
  // "./a//b/" becomes "a/b/": empty and "." parts are dropped and the final slash is put back
  // afterwards. A trailing slash gives one more pass with an empty part at start == size, which
  // does no harm.
  while (start <= raw.size()) {
    std::size_t end = raw.find('/', start);
    if (end == std::string_view::npos) end = raw.size();
    const std::string_view part = raw.substr(start, end - start);
    // Compares whole parts, so "a..b" is allowed while "a/../b" is refused.
    if (part == "..") return "parent directory (\"..\") in name";
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  // Names such as "." or "./" have no parts left.
  if (out.empty()) return "empty name";
  if (directory) out += '/';
  normalised = std::move(out);
  return {};
}

// "a" and "a/" get the same key, so a file and a directory of one name collide. The result is a
// view into the argument's storage.
std::string_view duplicateKey(std::string_view normalised) {
  if (!normalised.empty() && normalised.back() == '/') normalised.remove_suffix(1);
  return normalised;
}

std::string displayName(std::string_view raw) {
  constexpr std::size_t kShown = 120;
  // Well-formed UTF-8 is shown as it is; anything else byte by byte.
  const bool utf8 = validUtf8(raw);
  std::size_t shown = raw.size() < kShown ? raw.size() : kShown;
  // If the first byte left out is a continuation byte, the cut lies inside a character and moves
  // back to its start.
  while (utf8 && shown > 0 && shown < raw.size() &&
         (static_cast<unsigned char>(raw[shown]) & 0xC0) == 0x80) {
    --shown;  // never cut a character in two
  }
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    // Backslashes are doubled so that a literal "\x0a" in a name cannot be mistaken for an escaped
    // newline byte.
    if ((c >= 0x20 && c < 0x7F && c != '\\') || (c >= 0x80 && utf8)) {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // Gives the full raw length, so a shortened name can be recognised as such.
  if (raw.size() > kShown) out += cat("... (", raw.size(), " bytes)");
  return out;
}

}  // namespace engine::archive_detail
