// A headless core with the preview scene loaded, its host calls collected, in a data folder of
// its own per process and test (so parallel runs and checkouts never share recordings). A
// fixture that draws (and so records files) sets `render` in its constructor.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"

namespace orvel::test {

struct PreviewCore : ::testing::Test {
  explicit PreviewCore(std::string folderPrefix) : prefix_(std::move(folderPrefix)) {}

  void SetUp() override {
    orvel::CoreOptions o;
    dataDir = std::filesystem::temp_directory_path() /
              (prefix_ + "-" + std::to_string(getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dataDir);
    o.dataDir = dataDir;
    o.render = render;
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  void TearDown() override { std::filesystem::remove_all(dataDir); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  void post(const std::string& object, const std::string& method, const std::string& arg) {
    core->host().post({object, method, arg});
  }
  int count(const std::string& method) const {
    int n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }

  bool render = false;
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();
  std::filesystem::path dataDir;

 private:
  std::string prefix_;
};

}  // namespace orvel::test
