#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// The wait the host sets is kept for the next launch; one outside 0 to 60 s is refused, and one
// written into the file by other means is not obeyed, so no value can hold every launch.
TEST(Launch, AStoredWaitingTimeDelaysTheNextLaunchWithinItsBound) {
  struct Case {
    const char* name;
    const char* message;  // sent to waitingLuanchTime in the first run, or null
    const char* stored;   // the preference's value written into the file instead, or null
    int minFrames, maxFrames;
  };
  const Case cases[] = {
      {"set", "2.5", nullptr, 76, 79},          {"huge", "1e30", nullptr, 31, 34},
      {"negative", "-1", nullptr, 31, 34},      {"over", "60.5", nullptr, 31, 34},
      {"stored-huge", nullptr, "1e30", 31, 34}, {"stored-negative", nullptr, "-4", 31, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Launch l(std::string("waiting-") + c.name);
    l.start();
    if (c.message) l.core->host().post({"Launcher", "waitingLuanchTime", c.message});
    l.framesToPreview(200);
    l.core.reset();
    if (c.stored)
      std::ofstream(l.data / "preferences.json")
          << R"({"version": 1, "values": {"waitingTime": {"type": "float", "value": )" << c.stored
          << "}}}";
    l.start();
    int frames = l.framesToPreview(200);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
  }
}

}  // namespace
