// Finds the Noto fonts Debian installs (fonts-noto-core, fonts-noto-cjk) for the scripts the app
// is sold in, and builds a fallback chain from them. A missing package means a missing script,
// logged once per chain, not an error: the chain still draws what it has.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/FontChain.h"

namespace engine {

enum class TextScript {
  Latin,
  Vietnamese,
  Devanagari,
  Gujarati,
  Gurmukhi,
  Korean,
  Chinese,
  Arabic
};

std::string_view textScriptName(TextScript script);

class NotoFonts {
 public:
  struct Location {
    std::string path;
    int faceIndex = 0;  // inside a collection (the CJK fonts are .ttc files)
  };

  explicit NotoFonts(std::string fontRoot = "/usr/share/fonts");

  // The sans-serif face for the script, bold or regular; nullopt when it is not installed.
  std::optional<Location> find(TextScript script, bool bold = false) const;

  // Latin (which also covers Vietnamese) first, then the other scripts in the order given; a
  // font file shared by several scripts is loaded once. Korean and Chinese share one CJK face
  // when both are asked for (every CJK face covers Hangul and Han; the run language picks the
  // regional forms). Throws TextError only if an installed font cannot be loaded.
  FontChain loadChain(std::span<const TextScript> scripts, bool bold = false) const;
  // Every script the app is sold in.
  FontChain loadChain(bool bold = false) const;

 private:
  std::optional<std::string> findFile(std::string_view fileName) const;

  std::string root_;
};

}  // namespace engine
