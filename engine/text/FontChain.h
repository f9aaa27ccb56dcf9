// An ordered list of fonts tried per character: the first font that has a glyph draws it, so a
// Latin font can be followed by fonts for the other scripts the app is sold in.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

class FontChain {
 public:
  FontChain() = default;
  explicit FontChain(std::vector<std::shared_ptr<Font>> fonts);

  // Null fonts are ignored.
  void add(std::shared_ptr<Font> font);

  bool empty() const { return fonts_.empty(); }
  std::size_t size() const { return fonts_.size(); }
  const Font& at(std::size_t index) const { return *fonts_.at(index); }
  const std::shared_ptr<Font>& font(std::size_t index) const { return fonts_.at(index); }
  // The primary font sets the line metrics and draws characters no font has (as its box).
  const Font& primary() const { return *fonts_.at(0); }

  // Index of the first font with a glyph for the character; 0 when none has one.
  std::size_t pick(char32_t codepoint) const;

 private:
  std::vector<std::shared_ptr<Font>> fonts_;
};

}  // namespace engine
