// The size of the picture the product lays itself out for: the window's drawable size in a
// window, a setting headless (720 x 1280 unless changed). The render system keeps it current;
// without one it reads the default.
#pragma once

namespace engine {

class Screen {
 public:
  // Pixels.
  static int width();
  static int height();
  // The render system's business: set when the screen target is made or resized.
  static void setSize(int width, int height);
};

}  // namespace engine
