// Host messages from standard input for the desktop commands (`--stdin`), headless or in a
// window: JSON lines read on a thread of their own and posted by the main thread between frames.
#pragma once

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HostBridge.h"

namespace orvel::cli {

// Lines from standard input, read on a thread of their own and taken by the main thread between
// frames. The reader touches nothing but its own buffer and wakes at least every 50 ms to see
// whether the run is over, so it is joined before the core goes: input that keeps arriving after
// the last frame is simply not read.
class StdinLines {
 public:
  StdinLines() : thread_([this] { read(); }) {}
  ~StdinLines() {
    stop_ = true;
    thread_.join();
  }
  StdinLines(const StdinLines&) = delete;

  // Posts a frame's share of the lines read (a flood is taken well inside what the bridge
  // queues); a line that is not a host message is logged and skipped.
  void postTo(engine::HostBridge& host);

  // At most `most` lines, oldest first.
  std::vector<std::string> take(std::size_t most) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::ptrdiff_t>(std::min(most, lines_.size()));
    std::vector<std::string> taken(std::make_move_iterator(lines_.begin()),
                                   std::make_move_iterator(lines_.begin() + n));
    lines_.erase(lines_.begin(), lines_.begin() + n);
    return taken;
  }

 private:
  void read();

  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace orvel::cli
