// The preview scene in a headless core, driven through host messages and the frame clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"
#include "orvel/core/HostRecords.h"

namespace control_test {

// Gives each test a fresh headless core with the preview scene loaded, and the means to drive and
// observe it. A test posts messages with send, which take effect as frames steps the core, and
// then reads the outcome from the recorded host calls or from the scene's objects. The sink is
// shared with the core, so it records calls from scene loading onwards. Template input is built as
// JSON by record, with real files under kContent.
inline const std::filesystem::path kContent = ORVEL_CONTENT_DIR;

struct PreviewScene : ::testing::Test {
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  void SetUp() override {
    orvel::CoreOptions o;
    o.dataDir = std::filesystem::temp_directory_path() /
                ("orvel-control-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Left-over preferences or files from an earlier run would change how the preview starts, so
    // the directory goes before the core is made.
    std::filesystem::remove_all(o.dataDir);
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("_PreviewScreen"));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) core->step();
  }
  void send(const std::string& object, const std::string& method, const std::string& arg = "") {
    core->host().post({object, method, arg});
  }
  int count(const std::string& method) const {
    int n = 0;
    for (auto& c : calls->calls) n += c.method == method;
    return n;
  }
  // Searches from the newest call back, so repeated calls give the latest one. Returns null if the
  // method was never called, so assert on it before reading args.
  const engine::HostCall* last(const std::string& method) const {
    for (auto it = calls->calls.rbegin(); it != calls->calls.rend(); ++it)
      if (it->method == method) return &*it;
    return nullptr;
  }
  double timeScale() { return core->world().clock().timeScale(); }

  // A template record of the sample catalogue: the sparkle particle (empty: none) on a song cut.
  static std::string record(bool particle, const std::string& song, const std::string& start,
                            const std::string& end, const std::string& size = "0") {
    orvel::UserData r;
    if (particle) {
      r.ParticleBundlePath = (kContent / "bundles" / "particle_sparkle.bundle").string();
      r.PrefabName = "Sparkle";
    }
    if (!song.empty()) r.SongPath = (kContent / "songs" / song).string();
    r.AudioStartTime = start;
    r.AudioEndTime = end;
    r.CurrentSize = size;
    r.IsVideo = "0";
    return orvel::toJson(r);
  }
};

}  // namespace control_test
