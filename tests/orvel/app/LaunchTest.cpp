#include <gtest/gtest.h>

#include <filesystem>

#include "engine/host/HostBridge.h"
#include "orvel/app/Core.h"

namespace {

struct Launch {
  std::filesystem::path data;
  std::unique_ptr<orvel::Core> core;
  std::shared_ptr<engine::MemoryHostSink> calls = std::make_shared<engine::MemoryHostSink>();

  explicit Launch(const std::string& name) {
    data = std::filesystem::temp_directory_path() / ("orvel-launch-" + name);
    std::filesystem::remove_all(data);
  }
  void start() {
    orvel::CoreOptions o;
    o.dataDir = data;
    o.render = false;
    core = std::make_unique<orvel::Core>(o);
    core->host().setSink(calls);
    ASSERT_TRUE(core->scenes().loadScene("Launch"));
  }
  // Frames until the preview scene is active; -1 if not within the limit.
  int framesToPreview(int limit) {
    for (int f = 1; f <= limit; ++f) {
      core->step();
      if (core->scenes().activeSceneName() == "_PreviewScreen") return f;
    }
    return -1;
  }
};

TEST(Launch, HandsTheElevenSettingsOverThenShowsThePreviewAfterTheWait) {
  Launch l("default");
  l.start();
  ASSERT_GE(l.calls->calls.size(), 1u);
  const auto& init = l.calls->calls[0];
  EXPECT_EQ(init.method, "InitilizeAppData");
  ASSERT_EQ(init.args.size(), 11u);  // no activity
  EXPECT_EQ(init.args[0], "https://catalogue.orvel.invalid/themes/count");
  EXPECT_EQ(init.args[10], "https://catalogue.orvel.invalid/themes/all");
  int frames = l.framesToPreview(200);
  // 1 s at 30 fps, then one frame to read and one to switch.
  EXPECT_GE(frames, 31);
  EXPECT_LE(frames, 34);
  // The preview's settings component tells the host the core is up, once, and resets the flag.
  l.core->step();
  int launched = 0;
  for (auto& c : l.calls->calls) launched += c.method == "LuanchApp";
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(l.core->preferences().getInt("GoToMain"), 0);
}

TEST(Launch, AStoredWaitingTimeDelaysTheNextLaunch) {
  Launch l("waiting");
  l.start();
  l.core->host().post({"Launcher", "waitingLuanchTime", "2.5"});
  l.framesToPreview(200);
  l.core.reset();
  l.start();
  int frames = l.framesToPreview(200);
  EXPECT_GE(frames, 76);
  EXPECT_LE(frames, 79);
}

}  // namespace
