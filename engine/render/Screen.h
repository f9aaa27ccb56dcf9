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
  // Whether the product wants the display kept on (no dimming, no sleep) while it runs. A device
  // host reads it and holds its platform's wake setting; the desktop window keeps the screen
  // saver off while it is open whatever the flag.
  static void setNeverSleep(bool on);
  static bool neverSleep();
  // Whether the product wants the whole display (no status or navigation bars). A device host
  // reads it and sets its platform's immersive mode; the desktop window stays a window.
  static void setFullScreen(bool on);
  static bool fullScreen();
};

}  // namespace engine
