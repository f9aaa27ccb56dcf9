/*
 * Splits UTF-8 text into code points and converts between character counts and byte offsets. split
 * checks every sequence, while offsetOf and count only tell continuation bytes from the rest. The
 * views split returns point into the caller's text, which must outlive them.
 */
#include "Utf8.h"

namespace engine::utf8 {

std::vector<CodePoint> split(std::string_view s) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;
      continue;
    }
    // The mask strips the length bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t v = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      v = (v << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || v < kMinForLength[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      // Only one byte is skipped, so in C3 41 the letter after the broken lead byte survives.
      ++i;
      continue;
    }
    out.push_back({v, s.substr(i, len)});
    i += len;
  }
  return out;
}

std::size_t offsetOf(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < index && i < s.size(); ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::size_t count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace engine::utf8
