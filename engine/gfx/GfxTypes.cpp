/*
 * Converts colours between float and 8-bit form, intersects pixel rectangles and maps enumerations
 * to and from their document names. Each named enumeration has one constant table; the public
 * name, parse and list functions are thin wrappers that pass their table to the shared templates
 * nameOf, parse and joinNames. A new table entry therefore shows up in all three at once.
 */
#include "engine/gfx/GfxTypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace engine {

namespace {

// N is written out by hand and must match the entries: a larger N would leave extra pairs with an
// empty name.
template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

// Tone has no entry, so its name reads as "?" and documents cannot select it.
constexpr NameTable<ShaderKind, 4> kShaderKinds{{{ShaderKind::Default, "Default"},
                                                 {ShaderKind::Additive, "Additive"},
                                                 {ShaderKind::Light, "Light"},
                                                 {ShaderKind::SdfText, "SdfText"}}};
constexpr NameTable<BlendMode, 4> kBlendModes{{{BlendMode::Opaque, "Opaque"},
                                               {BlendMode::Alpha, "Alpha"},
                                               {BlendMode::Premultiplied, "Premultiplied"},
                                               {BlendMode::Additive, "Additive"}}};
constexpr NameTable<ColorFormat, 2> kColorFormats{
    {{ColorFormat::Rgba8, "RGBA8"}, {ColorFormat::Rgb565, "RGB565"}}};
constexpr NameTable<DepthFormat, 3> kDepthFormats{{{DepthFormat::None, "None"},
                                                   {DepthFormat::Depth16, "Depth16"},
                                                   {DepthFormat::Depth24, "Depth24"}}};

template <typename E, std::size_t N>
std::string_view nameOf(const NameTable<E, N>& table, E value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return "?";
}

// Matches the exact spelling, case included: "Alpha" parses as a blend mode, "alpha" gives
// nullopt.
template <typename E, std::size_t N>
std::optional<E> parse(const NameTable<E, N>& table, std::string_view name) {
  for (const auto& [v, n] : table)
    if (n == name) return v;
  return std::nullopt;
}

// Keeps table order, so the depth formats give "None, Depth16, Depth24".
template <typename E, std::size_t N>
std::string joinNames(const NameTable<E, N>& table) {
  std::string out;
  for (const auto& entry : table) {
    if (!out.empty()) out += ", ";
    out += entry.second;
  }
  return out;
}

// Maps 0.5 to 127.5, which lround takes away from zero to 128. The negated comparison is what
// catches NaN, as every ordered comparison with NaN is false; both ends are handled before the
// cast, so the result fits a byte.
std::uint8_t channel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

Rgba8 toRgba8(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// Dividing by 255 makes 255 exactly 1, and toRgba8 brings each byte back unchanged.
Color toColor(Rgba8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Works on edges, with right and bottom exclusive: {0, 0, 10, 10} and {6, 4, 10, 10} give {6, 4,
// 4, 6}. Rectangles that merely touch count as not meeting.
IntRect intersect(IntRect a, IntRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width),
            y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::string_view shaderKindName(ShaderKind kind) { return nameOf(kShaderKinds, kind); }
std::optional<ShaderKind> parseShaderKind(std::string_view name) {
  return parse(kShaderKinds, name);
}
std::string_view blendModeName(BlendMode mode) { return nameOf(kBlendModes, mode); }
std::optional<BlendMode> parseBlendMode(std::string_view name) { return parse(kBlendModes, name); }
std::string_view colorFormatName(ColorFormat format) { return nameOf(kColorFormats, format); }
std::optional<ColorFormat> parseColorFormat(std::string_view name) {
  return parse(kColorFormats, name);
}
std::string_view depthFormatName(DepthFormat format) { return nameOf(kDepthFormats, format); }
std::optional<DepthFormat> parseDepthFormat(std::string_view name) {
  return parse(kDepthFormats, name);
}

// The returned view points into a static string, built on the first call, so it stays valid after
// the return. The three functions below do the same.
std::string_view shaderKindNames() {
  static const std::string names = joinNames(kShaderKinds);
  return names;
}
std::string_view blendModeNames() {
  static const std::string names = joinNames(kBlendModes);
  return names;
}
std::string_view colorFormatNames() {
  static const std::string names = joinNames(kColorFormats);
  return names;
}
std::string_view depthFormatNames() {
  static const std::string names = joinNames(kDepthFormats);
  return names;
}

// SdfText already outputs premultiplied colour, so plain Alpha would multiply by alpha twice.
// Default, Light and Tone fall through to Alpha.
BlendMode defaultBlend(ShaderKind kind) {
  if (kind == ShaderKind::SdfText) return BlendMode::Premultiplied;
  return kind == ShaderKind::Additive ? BlendMode::Additive : BlendMode::Alpha;
}

}  // namespace engine
