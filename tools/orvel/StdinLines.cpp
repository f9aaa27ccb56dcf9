/*
 * Moves lines from standard input to a host bridge across two threads. The reader loop cuts the
 * bytes into lines and appends them to a shared list under a mutex; postTo, on the caller's
 * thread, takes a limited batch from the front, then parses and posts it.
 */
#include "StdinLines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"

namespace orvel::cli {

void StdinLines::postTo(engine::HostBridge& host) {
  for (const std::string& line : take(engine::limits::kStdinLinesPerFrame)) {
    if (engine::trim(line).empty()) continue;
    try {
      host.post(engine::hostMessageFromJson(line));
    } catch (const std::exception& e) {
      engine::log::error(engine::cat("stdin: ", e.what()));
    }
  }
}

void StdinLines::read() {
  std::string partial;
  char buffer[4096];
  while (!stop_) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The 50 ms limit brings the loop back to stop_ even when no input comes; a bare blocking read
    // would hold up the join.
    const int ready = ::poll(&fd, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (ready < 0) break;
      continue;
    }
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of input
    partial.append(buffer, static_cast<std::size_t>(n));
    // After reading "a", newline, "b", the line a is complete and b stays in `partial` for the
    // next read.
    std::vector<std::string> complete;
    for (std::size_t eol; (eol = partial.find('\n')) != std::string::npos;
         partial.erase(0, eol + 1))
      complete.push_back(partial.substr(0, eol));
    // An endless line goes on as it is, to be refused when parsed.
    if (partial.size() > engine::limits::kStdinLineMaxBytes)
      complete.push_back(std::exchange(partial, {}));
    // A flood is taken at the pace the frames take it, not buffered without bound.
    while (!stop_ && pending() > engine::limits::kStdinMaxHeldLines)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Locked only after the wait, since pending() takes the same mutex and would deadlock.
    std::lock_guard lock(mutex_);
    for (auto& line : complete) lines_.push_back(std::move(line));
  }
  // A last line without a newline is still delivered.
  if (!engine::trim(partial).empty()) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(partial));
  }
}

}  // namespace orvel::cli
