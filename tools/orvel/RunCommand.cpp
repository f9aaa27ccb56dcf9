// orvel run: a scene headless on the fixed-step clock, host messages from a script (and stdin),
// host calls printed as JSON lines on stdout.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Args.h"
#include "CommandSupport.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/Json.h"
#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"

namespace orvel::cli {

namespace {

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

  // At most `most` lines, oldest first.
  std::vector<std::string> take(std::size_t most) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::ptrdiff_t>(std::min(most, lines_.size()));
    std::vector<std::string> taken(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.begin() + n));
    lines_.erase(lines_.begin(), lines_.begin() + n);
    return taken;
  }

 private:
  void read() {
    std::string partial;
    char buffer[4096];
    while (!stop_) {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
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
      std::vector<std::string> complete;
      for (std::size_t eol; (eol = partial.find('\n')) != std::string::npos; partial.erase(0, eol + 1))
        complete.push_back(partial.substr(0, eol));
      // An endless line goes on as it is, to be refused when parsed.
      if (partial.size() > engine::limits::kStdinLineMaxBytes) complete.push_back(std::exchange(partial, {}));
      // A flood is taken at the pace the frames take it, not buffered without bound.
      while (!stop_ && pending() > engine::limits::kStdinMaxHeldLines)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard lock(mutex_);
      for (auto& line : complete) lines_.push_back(std::move(line));
    }
    if (!engine::trim(partial).empty()) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(partial));
    }
  }

  std::size_t pending() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace

int runCommand(const Args& args) {
  std::string scene = args.get("scene", "");
  if (scene.empty()) throw UsageError("run needs --scene NAME");
  double fps = args.number("fps", 30, 1, 240);
  auto frames = static_cast<std::uint64_t>(args.number("frames", 300, 1, 1e7));
  FrameInputs inputs(args, fps);

  Core core(coreOptions(args, fps));
  printHostCalls(core);
  loadScene(core, scene);
  std::optional<StdinLines> input;
  if (args.flag("stdin")) input.emplace();
  for (std::uint64_t f = 1; f <= frames; ++f) {
    if (input)
      // A frame's share of a flood, well inside what the bridge queues.
      for (const std::string& line : input->take(engine::limits::kStdinLinesPerFrame)) {
        if (engine::trim(line).empty()) continue;
        try {
          core.host().post(engine::hostMessageFromJson(line));
        } catch (const std::exception& e) {
          engine::log::error(engine::cat("stdin: ", e.what()));
        }
      }
    inputs.feed(f, core);
    core.step();
  }
  input.reset();  // the reader is gone before the core it fed
  if (inputs.undelivered())
    engine::log::warning(engine::cat(inputs.undelivered(), " scripted messages were after the last frame"));
  return 0;
}

}  // namespace orvel::cli
