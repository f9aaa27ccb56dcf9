// What the two styled-text components share (the world-space TextMesh and the canvas TextMeshUi):
// the string, its font and layout settings, the four corner colours, and the look — the shared
// material, or the text's own copy made at first use.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/ReflectFwd.h"

namespace engine {

class FontAsset;
class TextMaterial;

enum class TextMeshAlign { Left, Center, Right, Justified };

template <>
struct EnumNames<TextMeshAlign> {
  static constexpr std::pair<TextMeshAlign, std::string_view> values[] = {
      {TextMeshAlign::Left, "Left"},
      {TextMeshAlign::Center, "Center"},
      {TextMeshAlign::Right, "Right"},
      {TextMeshAlign::Justified, "Justified"}};
};

struct TextMeshSettings {
  TextMeshSettings() = default;
  // A copy shares the font and the shared material and takes its own copy of an own material.
  TextMeshSettings(const TextMeshSettings& other);
  TextMeshSettings& operator=(const TextMeshSettings&) = delete;
  ~TextMeshSettings();

  // Written directly by the product (through reflection too): every change of the string or of a
  // layout field is picked up at the next draw or query; nothing else re-lays out.
  std::string text;
  std::shared_ptr<FontAsset> font;  // null: the Noto fonts alone
  // Em size in the text's units (local units in the world, canvas units under a canvas);
  // clamped to (0, limits::kTextMaxPixelSize].
  float fontSize = 36;
  float characterSpacing = 0;  // hundredths of the font size after each character
  float lineSpacing = 0;       // extra units between baselines
  TextMeshAlign alignment = TextMeshAlign::Center;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // BCP 47 tag for language forms ("mr": Marathi rather than Hindi conjuncts); empty: a
  // default per script.
  std::string language;
  bool wrap = true;
  // With the gradient on, each character's corners are multiplied by the four corner colours.
  bool enableVertexGradient = false;
  Color topLeftColor{1, 1, 1, 1};
  Color topRightColor{1, 1, 1, 1};
  Color bottomLeftColor{1, 1, 1, 1};
  Color bottomRightColor{1, 1, 1, 1};

  // The shared look; null: white face, no outline, underlay or glow.
  std::shared_ptr<TextMaterial> fontSharedMaterial;
  // This text's own look: a copy of the shared one made at the first call, then kept.
  TextMaterial& fontMaterial();
  const TextMaterial* activeTextMaterial() const;

  void setText(std::string value) { text = std::move(value); }

  // Registers these fields (and setText) on a component type that derives from this record.
  template <typename T>
  static void reflectSettings(TypeBuilder<T>& b) {
    using S = TextMeshSettings;
    b.field("text", static_cast<std::string T::*>(&S::text))
        .field("font", static_cast<std::shared_ptr<FontAsset> T::*>(&S::font))
        .field("fontSize", static_cast<float T::*>(&S::fontSize))
        .field("characterSpacing", static_cast<float T::*>(&S::characterSpacing))
        .field("lineSpacing", static_cast<float T::*>(&S::lineSpacing))
        .field("alignment", static_cast<TextMeshAlign T::*>(&S::alignment))
        .field("bold", static_cast<bool T::*>(&S::bold))
        .field("italic", static_cast<bool T::*>(&S::italic))
        .field("underline", static_cast<bool T::*>(&S::underline))
        .field("wrap", static_cast<bool T::*>(&S::wrap))
        .field("language", static_cast<std::string T::*>(&S::language))
        .field("enableVertexGradient", static_cast<bool T::*>(&S::enableVertexGradient))
        .field("topLeftColor", static_cast<Color T::*>(&S::topLeftColor))
        .field("topRightColor", static_cast<Color T::*>(&S::topRightColor))
        .field("bottomLeftColor", static_cast<Color T::*>(&S::bottomLeftColor))
        .field("bottomRightColor", static_cast<Color T::*>(&S::bottomRightColor))
        .field("fontSharedMaterial",
               static_cast<std::shared_ptr<TextMaterial> T::*>(&S::fontSharedMaterial));
    b.method("setText", static_cast<void (T::*)(std::string)>(&S::setText));
  }

 private:
  std::shared_ptr<TextMaterial> ownMaterial_;
};

}  // namespace engine
