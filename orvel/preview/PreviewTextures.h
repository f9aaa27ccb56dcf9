// Sizes of the preview's render textures: one class per range of screen widths, so a small
// phone renders small textures and a large one sharp ones. The same four sizes serve the
// composition cameras and the video cameras.
#pragma once

#include <string>

namespace orvel {

struct TextureSize {
  int width = 0, height = 0;
  friend bool operator==(TextureSize, TextureSize) = default;
};

struct PreviewTextureSizes {
  TextureSize portrait;       // the "720X1280" texture
  TextureSize instaPortrait;  // "720X900"
  TextureSize square;         // "720X720"
  TextureSize landscape;      // "1280X720"
};

// For a screen of W x H pixels. Widths on a class boundary (240, 401, 601, 961, 1261) take the
// larger neighbouring class, so the preview is never rendered below the screen's sharpness.
PreviewTextureSizes previewTextureSizes(int screenWidth, int screenHeight);

// "mm:ss" with at least two digits each, as the seek bar shows times.
std::string minutesSeconds(int minutes, int seconds);

}  // namespace orvel
