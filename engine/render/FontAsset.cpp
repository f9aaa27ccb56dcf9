/*
 * Wraps a parsed font as an asset and builds the chain of fonts that text falls back through.
 * fromBytes() checks and parses the data, the constructor puts the font ahead of the shared
 * fallbacks, and those are loaded when first asked for.
 */
#include "engine/render/FontAsset.h"

#include <stdexcept>

#include "engine/core/Guard.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "engine/text/NotoFonts.h"
#include "engine/text/TextError.h"

namespace engine {

std::shared_ptr<FontAsset> FontAsset::fromBytes(std::vector<std::uint8_t> bytes,
                                                const std::string& where) {
  if (bytes.size() > limits::kFontMaxFileBytes)
    throw std::runtime_error(cat(where, ": font file of ", bytes.size(),
                                 " bytes is over the limit of ", limits::kFontMaxFileBytes));
  try {
    auto shared = std::make_shared<const FontBytes>(std::move(bytes));
    return std::make_shared<FontAsset>(Font::fromBytes(shared, 0, where));
  } catch (const TextError& e) {
    // Parser errors become std::runtime_error, so callers handle the same type as for the size
    // check.
    throw std::runtime_error(cat(where, ": ", e.what()));
  }
}

FontAsset::FontAsset(std::shared_ptr<Font> font) : font_(std::move(font)) {
  // Tests the member, since the parameter has already been moved from.
  if (!font_) throw std::invalid_argument("FontAsset: no font");
  chain_.add(font_);
  const FontChain& more = fallbacks();
  for (std::size_t i = 0; i < more.size(); ++i) chain_.add(more.font(i));
}

const FontChain& FontAsset::fallbacks() {
  // Initialising a function-local static runs once even when several threads arrive together; the
  // others wait for it. The result is kept even if empty, so a failed load is not tried again.
  static const FontChain chain = [] {
    FontChain c;
    guarded("Load the fallback fonts", [&] { c = NotoFonts().loadChain(); });
    if (c.empty()) log::error("text: no Noto fonts found; only a text's own font is drawn");
    return c;
  }();
  return chain;
}

}  // namespace engine
