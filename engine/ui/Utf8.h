// UTF-8 pieces for editing text by characters (code points). Private to engine/ui.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

struct CodePoint {
  char32_t value;
  std::string_view bytes;
};

// The well-formed code points of `text`, in order; malformed bytes, overlong forms, surrogates
// and values past U+10FFFF are dropped.
std::vector<CodePoint> split(std::string_view text);
// Byte offset of code point `index` (the end when past it). `text` must be well formed.
std::size_t offsetOf(std::string_view text, std::size_t index);
std::size_t count(std::string_view text);

}  // namespace engine::utf8
