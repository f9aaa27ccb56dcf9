// The preview scene of a headless 720 x 1280 core for benchmarks that time its frames: host
// messages in, host calls counted, and a wait for what the loaders finish on their threads.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"

namespace orvel::bench {

struct BenchPreview {
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  // `folder`: the data folder's name under the temporary folder.
  explicit BenchPreview(const std::string& folder) {
    orvel::CoreOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / folder;
    o.screenWidth = 720;
    o.screenHeight = 1280;
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    core->scenes().loadScene("_PreviewScreen");
  }
  void send(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  std::size_t count(const std::string& method) const {
    std::size_t n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  // Steps until `done`, a minute at most (by the clock: the loaders run on other threads).
  template <typename F>
  void waitFor(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until) {
      core->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

}  // namespace orvel::bench
