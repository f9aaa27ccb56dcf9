// Fonts the text tests share: Debian's Noto fonts, loaded once per test program.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/text/FontChain.h"
#include "engine/text/NotoFonts.h"

namespace engine::testing {

inline std::shared_ptr<Font> notoFont(TextScript script, bool bold = false) {
  static std::map<std::pair<int, bool>, std::shared_ptr<Font>> cache;
  auto& f = cache[{static_cast<int>(script), bold}];
  if (!f) {
    auto loc = NotoFonts().find(script, bold);
    if (!loc) {
      ADD_FAILURE() << "Noto font for " << textScriptName(script)
                    << " is not installed (scripts/packages.txt lists its package)";
      return nullptr;
    }
    f = Font::fromFile(loc->path, loc->faceIndex);
  }
  return f;
}

inline FontChain latinChain() { return FontChain({notoFont(TextScript::Latin)}); }

// Latin, Devanagari, Arabic: enough for the mixed-script cases.
inline FontChain mixedChain() {
  return FontChain({notoFont(TextScript::Latin), notoFont(TextScript::Devanagari),
                    notoFont(TextScript::Arabic)});
}

}  // namespace engine::testing
