/*
 * Maps a screen width to the preview's four texture sizes and formats times for the seek bar.
 */
#include "orvel/preview/PreviewTextures.h"

#include <cstdio>

namespace orvel {

PreviewTextureSizes previewTextureSizes(int w, int h) {
  auto cls = [](int pw, int ph, int iw, int ih, int s, int lw, int lh) {
    return PreviewTextureSizes{{pw, ph}, {iw, ih}, {s, s}, {lw, lh}};
  };
  // Outside the fixed classes the screen's own size is used: 200 x 400 gives 200 x 400, 200 x 250,
  // 200 x 200 and 400 x 200.
  if (w < 240 || w >= 1621) return cls(w, h, w, w * 125 / 100, w, h, w);
  if (w < 401) return cls(320, 570, 320, 400, 320, 570, 320);
  if (w < 601) return cls(480, 854, 480, 600, 480, 854, 480);
  if (w < 961) return cls(720, 1280, 720, 900, 720, 1280, 720);
  if (w < 1261) return cls(1080, 1920, 1080, 1350, 1080, 1920, 1080);
  return cls(1440, 2560, 1440, 1800, 1440, 2560, 1440);
}

std::string minutesSeconds(int minutes, int seconds) {
  // Two ints of any value fit in 32 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
  return text;
}

}  // namespace orvel
