/*
 * Asks fonts for a character in the order they were added, so earlier ones take precedence.
 */
#include "engine/text/FontChain.h"

namespace engine {

FontChain::FontChain(std::vector<std::shared_ptr<Font>> fonts) {
  for (auto& f : fonts) add(std::move(f));
}

void FontChain::add(std::shared_ptr<Font> font) {
  if (font) fonts_.push_back(std::move(font));
}

std::size_t FontChain::pick(char32_t codepoint) const {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i]->hasGlyph(codepoint)) return i;
  }
  // Also reached for an empty chain, where 0 is no valid index.
  return 0;
}

}  // namespace engine
