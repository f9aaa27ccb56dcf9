// The UI text graphic: a string laid out in the rect (shaped, wrapped and aligned by engine/text)
// and drawn from the shared glyph atlas. Fonts are the system's Noto fonts for every script the
// app is sold in. Sizes are canvas units.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/Graphic.h"
#include "engine/scene/ReflectFwd.h"
#include "engine/text/TextLayout.h"

namespace engine {

class FontAsset;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::pair<TextAnchor, std::string_view> values[] = {
      {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
      {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
      {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
      {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
      {TextAnchor::LowerRight, "LowerRight"}};
};

class UiText : public Graphic {
 public:
  UiText() = default;
  // A copy lays itself out again on first use.
  UiText(const UiText& other);

  std::string text;
  // Null: the Noto fonts. A font file given here is tried first, the Noto fonts after it.
  std::shared_ptr<FontAsset> font;
  float fontSize = 32;  // em size, canvas units; clamped to (0, limits::kTextMaxPixelSize]
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 0;       // extra canvas units between baselines
  float characterSpacing = 0;  // hundredths of the font size after each character
  bool bold = false;
  bool italic = false;
  bool wrap = true;  // wrap to the rect's width

  void setText(std::string value) { text = std::move(value); }

  // The size the text wants unwrapped (widest paragraph, height of its lines), canvas units;
  // for layout code that fits a rect to its text. Lays the text out if needed.
  Vec2 preferredSize();

  void populate(GraphicContext& ctx) override;

  static void reflect(TypeBuilder<UiText>& b);

 private:
  bool ensureLayout(Vec2 box);

  TextLayout layout_;
  bool laidOut_ = false;
  bool failed_ = false;  // the layout refused the text (too long, no usable font)
  std::string laidText_;
  float laidSize_ = 0, laidLine_ = 0, laidSpacing_ = 0;
  bool laidBold_ = false, laidItalic_ = false, laidWrap_ = false;
  const FontAsset* laidFont_ = nullptr;
  TextAnchor laidAlign_ = TextAnchor::UpperLeft;
  Vec2 laidBox_{};
};

}  // namespace engine
