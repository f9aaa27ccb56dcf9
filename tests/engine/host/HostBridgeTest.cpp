#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

std::vector<std::string>* gGot = nullptr;

class Receiver : public Component {
 public:
  void Take(std::string arg) { gGot->push_back(object().name() + ":" + arg); }
  void Count(int n) { gGot->push_back("count " + std::to_string(n)); }
  void Fail(std::string) { throw std::runtime_error("nope"); }
  static void reflect(TypeBuilder<Receiver>& t) {
    t.method("Take", &Receiver::Take).method("Count", &Receiver::Count).method("Fail", &Receiver::Fail);
  }
};

class Other : public Component {
 public:
  void Take(std::string arg) { gGot->push_back("other:" + arg); }
  static void reflect(TypeBuilder<Other>& t) { t.method("Take", &Other::Take); }
};

TEST(HostBridge, DeliversQueuedMessagesAtTheStartOfAFrameInArrivalOrder) {
  registerComponent<Receiver>("Receiver");
  registerComponent<Other>("Other");
  std::vector<std::string> got;
  gGot = &got;
  std::vector<std::string> logged;
  log::setSink([&](LogLevel, std::string_view t) { logged.emplace_back(t); });
  World world;
  HostBridge bridge(world);
  Object* a = world.createObject("A");
  a->addComponent<Receiver>();
  a->addComponent<Other>();
  world.createObject("B")->addComponent<Receiver>();
  world.addStageHook(Stage::Loads, [&] { got.push_back("loads"); });

  std::thread poster([&] {
    bridge.post({"A", "Take", "1"});
    bridge.post({"B", "Take", "2"});
  });
  poster.join();
  bridge.post({"Nobody", "Take", "x"});   // unknown object: logged, ignored
  bridge.post({"A", "Missing", "x"});     // unknown method: logged, ignored
  bridge.post({"A", "Fail", "x"});        // a failing handler: logged, the rest goes on
  bridge.post({"A", "Count", "seven"});   // an argument that does not parse: logged
  bridge.post({"A", "Count", "7"});
  EXPECT_TRUE(got.empty());
  world.step();
  log::resetSink();
  EXPECT_EQ(got, (std::vector<std::string>{"A:1", "other:1", "B:2", "count 7", "loads"}));
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_NE(logged[0].find("no such active object"), std::string::npos);
  EXPECT_NE(logged[1].find("no receiver"), std::string::npos);
  EXPECT_NE(logged[2].find("nope"), std::string::npos);
  EXPECT_NE(logged[3].find("not an integer"), std::string::npos);
  gGot = nullptr;
}

TEST(HostBridge, CallsCarryTheActivityFirstAndReadAsJsonLines) {
  World world;
  HostBridge bridge(world);
  auto sink = std::make_shared<MemoryHostSink>();
  bridge.setSink(sink);
  bridge.callWithActivity("com.example.Bridge", "LoadVideo", {});
  bridge.call("com.example.Bridge", "InitilizeAppData", {"a", "b"});
  ASSERT_EQ(sink->calls.size(), 2u);
  EXPECT_EQ(sink->calls[0].args, (std::vector<std::string>{"currentActivity"}));
  EXPECT_EQ(hostCallToJsonLine(sink->calls[1]),
            R"({"args":["a","b"],"class":"com.example.Bridge","method":"InitilizeAppData"})");
  HostMessage m = hostMessageFromJson(R"({"object": "Loader", "method": "Go", "arg": "1?2"})");
  EXPECT_EQ(m.arg, "1?2");
  EXPECT_THROW(hostMessageFromJson(R"({"method": "Go"})"), std::exception);
  HostBridge detached(world);
  EXPECT_THROW(detached.call("c", "m", {}), std::runtime_error);
}

}  // namespace
