/*
 * Polls a condition between steps made on the calling thread, up to a steady-clock deadline
 * stretched by ORVEL_TEST_TIME_SCALE.
 */
#include "Wait.h"

#include <thread>

namespace engine::test {

std::chrono::milliseconds waitLimit(std::chrono::milliseconds native) {
  return native * ORVEL_TEST_TIME_SCALE;
}

bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + waitLimit(limit);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    step();
    // Asked again after the step, so that work just finished costs no sleep.
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace engine::test
