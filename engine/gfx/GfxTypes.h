// Plain value types shared by the device layer: pixel formats, blend and depth modes, the fixed
// shader set, rectangles and RGBA8 images. Nothing here touches the GPU, so scene code and unit
// tests can use these freely.
//
// Orientation, everywhere in this module: pixel row 0 is the top of an image. That holds for
// CPU pixels handed to textures, texture coordinate v = 0, clip rectangles, viewports and
// readback results, for offscreen targets and the window alike. NDC y = +1 is the top.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A colour as 8-bit channels, the form vertices and pixels carry.
struct Rgba8 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

// Rounds and clamps each channel of a [0, 1] colour.
Rgba8 toRgba8(Color c);
Color toColor(Rgba8 c);

// A rectangle in whole pixels of a target, origin at the top-left, y growing downwards.
struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend constexpr bool operator==(IntRect, IntRect) = default;
};

// The overlap of a and b; empty (zero size) when they do not meet.
IntRect intersect(IntRect a, IntRect b);

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };

// Colour storage of a render target. Rgb565 is the 16-bit format of the preview and export
// textures; its alpha always reads as 1.
enum class ColorFormat { Rgba8, Rgb565 };
enum class DepthFormat { None, Depth16, Depth24 };

// How a command's fragments combine with the target.
//   Opaque:        replaces the target.
//   Alpha:         straight alpha, src * a + dst * (1 - a); the target's alpha accumulates the
//                  same way.
//   Premultiplied: src + dst * (1 - a), for colours already multiplied by their alpha.
//   Additive:      dst.rgb += src.rgb, the target's alpha untouched. Adds the shader's output
//                  as is: pair it with the Additive shader (which premultiplies by alpha) or
//                  premultiplied textures.
enum class BlendMode { Opaque, Alpha, Premultiplied, Additive };

// Depth use of a command: none (the default for UI), test only, or test and write.
enum class DepthMode { Off, Test, TestWrite };

// The fixed shader set, compiled once per context. Each samples "mainTexture" (white when a
// command has none) and multiplies by the vertex colour and the material colour "tint".
//   Default:  the UI shader, straight alpha out.
//   Additive: as Default, but the output is premultiplied by its alpha, for BlendMode::Additive.
//   Light:    as Default, further multiplied by the colour "lightColor" (rgb) scaled by the
//             float "lightIntensity"; alpha is not lit.
//   SdfText:  distance-field text: mainTexture's alpha is the glyph field (0.5 on the edge);
//             face, outline, glow or underlay (shadow) from the material values listed
//             beside its source (backend/GlPrograms.cpp); premultiplied out.
// Tone is chosen by the UI tone effect for the graphics it changes, never named by documents.
enum class ShaderKind { Default, Additive, Light, SdfText, Tone };

// One table of names per enumeration, for documents: parse returns nullopt for anything not in
// the table, and validNames lists the table for the error message.
std::string_view shaderKindName(ShaderKind kind);
std::optional<ShaderKind> parseShaderKind(std::string_view name);
std::string_view blendModeName(BlendMode mode);
std::optional<BlendMode> parseBlendMode(std::string_view name);
std::string_view colorFormatName(ColorFormat format);
std::optional<ColorFormat> parseColorFormat(std::string_view name);
std::string_view depthFormatName(DepthFormat format);
std::optional<DepthFormat> parseDepthFormat(std::string_view name);
// Names joined with ", " for "expected one of ..." messages.
std::string_view shaderKindNames();
std::string_view blendModeNames();
std::string_view colorFormatNames();
std::string_view depthFormatNames();

// The blend mode a shader is meant to be drawn with.
BlendMode defaultBlend(ShaderKind kind);

// An RGBA8 image, rows top first, tightly packed (width * 4 bytes per row).
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
  // Precondition: 0 <= x < width, 0 <= y < height.
  Rgba8 at(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

}  // namespace engine
