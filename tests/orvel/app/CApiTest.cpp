#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orvel/app/CApi.h"

namespace {

struct Calls {
  std::vector<std::string> lines;
};

void onCall(void* user, const char* cls, const char* method, const char* const* args, int n) {
  std::string line = std::string(cls) + "." + method;
  for (int i = 0; i < n; ++i) line += std::string(" ") + args[i];
  static_cast<Calls*>(user)->lines.push_back(line);
}

TEST(CApi, AnEmbeddingAppDrivesTheCoreThroughMessagesAndCallbacks) {
  auto data = std::filesystem::temp_directory_path() / "orvel-capi-test";
  OrvelCore* core = orvel_core_create(data.c_str(), 720, 1280);
  ASSERT_NE(core, nullptr);
  Calls calls;
  orvel_core_set_host_call_callback(core, onCall, &calls);
  ASSERT_EQ(orvel_core_load_scene(core, "demo_next"), 1);
  EXPECT_EQ(orvel_core_load_scene(core, "no_such_scene"), 0);
  orvel_core_step(core);
  EXPECT_EQ(orvel_core_send_message(core, "Responder", "Ping", "hi"), 1);
  EXPECT_EQ(orvel_core_send_message(core, nullptr, "Ping", "hi"), 0);
  orvel_core_touch(core, 0, ORVEL_TOUCH_BEGAN, 10, 10);
  orvel_core_touch(core, 0, 99, 10, 10);  // an unknown phase is ignored
  orvel_core_step(core);
  ASSERT_EQ(calls.lines.size(), 2u);
  EXPECT_EQ(calls.lines[0].rfind("org.orvel.DemoHost.demoSceneLoaded currentActivity demo_next", 0), 0u);
  EXPECT_EQ(calls.lines[1], "org.orvel.DemoHost.Pong currentActivity hi 1");
  orvel_core_destroy(core);
  orvel_core_destroy(nullptr);
  orvel_core_step(nullptr);
}

}  // namespace
