// Colours as hosts and designers write them: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits
// of either case) or one of the common colour names.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// The colour a text names, components in 0..1 (alpha 1 where the text gives none); nullopt for
// anything else, including surrounding spaces and a name in another case than lower.
std::optional<Color> parseHtmlColor(std::string_view text);

}  // namespace engine
