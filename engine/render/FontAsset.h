// A font file from a bundle or the app's assets, as the "Font" asset kind. Texts that name it lay
// out with it first and Debian's Noto fonts after it, so every script the app is sold in shows
// even when the chosen font lacks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Asset.h"
#include "engine/text/FontChain.h"

namespace engine {

class Font;

class FontAsset : public Asset {
 public:
  static constexpr std::string_view kAssetType = "Font";
  std::string_view assetType() const override { return kAssetType; }

  // Throws std::runtime_error starting with `where` for bytes that are not a usable font (the
  // size is bounded by limits::kFontMaxFileBytes before anything is parsed).
  static std::shared_ptr<FontAsset> fromBytes(std::vector<std::uint8_t> bytes,
                                              const std::string& where);
  explicit FontAsset(std::shared_ptr<Font> font);

  const std::shared_ptr<Font>& font() const { return font_; }
  // This font, then the fallbacks.
  const FontChain& chain() const { return chain_; }

  // The Noto fonts of every script, loaded once per process (any thread); empty when none are
  // installed (logged once).
  static const FontChain& fallbacks();

 private:
  std::shared_ptr<Font> font_;
  FontChain chain_;
};

}  // namespace engine
