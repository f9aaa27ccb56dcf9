/*
 * Keeps the picture size and two display wishes in process-wide atomics, so one thread can set
 * them while another reads, without a lock.
 */
#include "engine/render/Screen.h"

#include <atomic>

namespace engine {

namespace {
// Relaxed loads and stores are enough because these values guard no other data. A reader that runs
// before the first setSize() gets 720 x 1280.
std::atomic<int> gWidth{720};
std::atomic<int> gHeight{1280};
std::atomic<bool> gNeverSleep{false};
std::atomic<bool> gFullScreen{false};
}  // namespace

int Screen::width() { return gWidth.load(std::memory_order_relaxed); }
int Screen::height() { return gHeight.load(std::memory_order_relaxed); }

void Screen::setSize(int width, int height) {
  gWidth.store(width, std::memory_order_relaxed);
  gHeight.store(height, std::memory_order_relaxed);
}

void Screen::setNeverSleep(bool on) { gNeverSleep.store(on, std::memory_order_relaxed); }
bool Screen::neverSleep() { return gNeverSleep.load(std::memory_order_relaxed); }

void Screen::setFullScreen(bool on) { gFullScreen.store(on, std::memory_order_relaxed); }
bool Screen::fullScreen() { return gFullScreen.load(std::memory_order_relaxed); }

}  // namespace engine
