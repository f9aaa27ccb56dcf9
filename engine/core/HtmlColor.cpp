/*
 * Reads a colour from text: a leading '#' selects the hex forms, anything else is looked up in a
 * fixed table of lower-case names. Both paths give components in 0..1, and text that fits neither
 * gives nullopt.
 */
#include "engine/core/HtmlColor.h"

#include <array>
#include <utility>

namespace engine {

namespace {

// Gives -1 for a character that is not a hex digit, which the parser tests before using the value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr Color rgb(int r, int g, int b, float a = 1) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
          static_cast<float>(b) / 255.0f, a};
}

constexpr std::array<std::pair<std::string_view, Color>, 23> kNames{{
    {"red", rgb(255, 0, 0)},       {"cyan", rgb(0, 255, 255)},        {"blue", rgb(0, 0, 255)},
    {"darkblue", rgb(0, 0, 160)},  {"lightblue", rgb(173, 216, 230)}, {"purple", rgb(128, 0, 128)},
    {"yellow", rgb(255, 255, 0)},  {"lime", rgb(0, 255, 0)},          {"fuchsia", rgb(255, 0, 255)},
    {"white", rgb(255, 255, 255)}, {"silver", rgb(192, 192, 192)},    {"grey", rgb(128, 128, 128)},
    {"black", rgb(0, 0, 0)},       {"orange", rgb(255, 165, 0)},      {"brown", rgb(165, 42, 42)},
    {"maroon", rgb(128, 0, 0)},    {"green", rgb(0, 128, 0)},         {"olive", rgb(128, 128, 0)},
    {"navy", rgb(0, 0, 128)},      {"teal", rgb(0, 128, 128)},        {"aqua", rgb(0, 255, 255)},
    {"magenta", rgb(255, 0, 255)}, {"transparent", rgb(0, 0, 0, 0)},
}};

}  // namespace

std::optional<Color> parseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '#') {
    for (const auto& [name, color] : kNames)
      if (name == text) return color;
    return std::nullopt;
  }
  std::string_view digits = text.substr(1);
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  const std::size_t per = n <= 4 ? 1 : 2;  // digits per component
  // Alpha keeps this 1 when the text has only three components, as the loop then never reaches
  // parts[3].
  float parts[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i * per < n; ++i) {
    int v = 0;
    for (std::size_t k = 0; k < per; ++k) {
      const int d = hexDigit(digits[i * per + k]);
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    // Doubling a digit d means d * 16 + d, or 17 * d: '8' becomes 136, which is 0x88, and 'F'
    // becomes 255.
    if (per == 1) v *= 17;  // "#F80" is "#FF8800"
    parts[i] = static_cast<float>(v) / 255.0f;
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace engine
