/*
 * Checks the two directions of HostBridge: messages posted to it wait until World::step() hands
 * them to component methods by object and method name, and calls made on it go out to a sink.
 * Handlers record what they receive through a global pointer, and refusals are caught by a log
 * sink. Both refer to locals of the running test, so they must be set before the step and dropped
 * before those locals die.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Not owned. Take, Count and Scale dereference it unchecked, so it must point at a live vector
// whenever a step can deliver.
std::vector<std::string>* gGot = nullptr;

class Receiver : public Component {
 public:
  void Take(std::string arg) { gGot->push_back(object().name() + ":" + arg); }
  void Count(int n) { gGot->push_back("count " + std::to_string(n)); }
  void Scale(float f) { gGot->push_back("scale " + std::to_string(f)); }
  // Records nothing before throwing, so the only trace of the message is the exception text in the
  // log.
  void Fail(std::string) { throw std::runtime_error("nope"); }
  static void reflect(TypeBuilder<Receiver>& t) {
    t.method("Take", &Receiver::Take)
        .method("Count", &Receiver::Count)
        .method("Scale", &Receiver::Scale)
        .method("Fail", &Receiver::Fail);
  }
};

// Shares the method name Take with Receiver: one message to an object holding both must reach each
// component, in the order they were added.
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
  // Marks where the Loads stage runs. "loads" coming last in the result shows that the whole queue
  // was delivered before it.
  world.addStageHook(Stage::Loads, [&] { got.push_back("loads"); });

  std::thread poster([&] {
    bridge.post({"A", "Take", "1"});
    bridge.post({"B", "Take", "2"});
  });
  // Joining before the next post fixes the arrival order: the thread's two messages are queued
  // ahead of the five posted below.
  poster.join();
  bridge.post({"Nobody", "Take", "x"});  // unknown object: logged, ignored
  bridge.post({"A", "Missing", "x"});    // unknown method: logged, ignored
  bridge.post({"A", "Fail", "x"});       // a failing handler: logged, the rest goes on
  bridge.post({"A", "Count", "seven"});  // an argument that does not parse: logged
  bridge.post({"A", "Count", "7"});
  EXPECT_TRUE(got.empty());
  world.step();
  log::resetSink();
  EXPECT_EQ(got, (std::vector<std::string>{"A:1", "other:1", "B:2", "count 7", "loads"}));
  // Of seven messages four are refused, and their log entries follow posting order, so the indexes
  // below match the posts.
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_NE(logged[0].find("no such active object"), std::string::npos);
  EXPECT_NE(logged[1].find("no receiver"), std::string::npos);
  EXPECT_NE(logged[2].find("nope"), std::string::npos);
  EXPECT_NE(logged[3].find("not an integer"), std::string::npos);
  gGot = nullptr;
}

// A number argument that the handler's type cannot hold is refused with the value named; it is
// never narrowed into something else.
TEST(HostBridge, ANumberArgumentOutsideItsTypeIsRefused) {
  registerComponent<Receiver>("Receiver");
  struct Case {
    const char* method;
    const char* arg;
    const char* delivered;  // what the handler got, or null when refused
  };
  // The first four numbers are the ends of a 32-bit int and one step past each; the fifth
  // overflows 64 bits too. 1e39 and -1e300 fit a double but not a float, whose largest value is
  // about 3.4e38.
  const Case cases[] = {
      {"Count", "2147483647", "count 2147483647"},
      {"Count", "-2147483648", "count -2147483648"},
      {"Count", "2147483648", nullptr},
      {"Count", "-2147483649", nullptr},
      {"Count", "99999999999999999999", nullptr},
      {"Scale", "2.5", "scale 2.500000"},
      {"Scale", "1e39", nullptr},
      {"Scale", "-1e300", nullptr},
      {"Scale", "inf", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arg);
    std::vector<std::string> got;
    gGot = &got;
    std::vector<std::string> logged;
    log::setSink([&](LogLevel, std::string_view t) { logged.emplace_back(t); });
    World world;
    HostBridge bridge(world);
    world.createObject("A")->addComponent<Receiver>();
    bridge.post({"A", c.method, c.arg});
    world.step();
    log::resetSink();
    // Cleared before the checks, because a failing ASSERT_EQ returns from the test at once.
    gGot = nullptr;
    if (c.delivered) {
      EXPECT_EQ(got, std::vector<std::string>{c.delivered});
    } else {
      EXPECT_TRUE(got.empty());
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_NE(logged[0].find(c.arg), std::string::npos) << logged[0];
    }
  }
}

TEST(HostBridge, CallsCarryTheActivityFirstAndReadAsJsonLines) {
  World world;
  HostBridge bridge(world);
  auto sink = std::make_shared<MemoryHostSink>();
  bridge.setSink(sink);
  // With no arguments given, the activity placeholder is still put in front, so the sink sees
  // exactly one.
  bridge.callWithActivity("com.example.Bridge", "LoadVideo", {});
  bridge.call("com.example.Bridge", "InitilizeAppData", {"a", "b"});
  ASSERT_EQ(sink->calls.size(), 2u);
  EXPECT_EQ(sink->calls[0].args, (std::vector<std::string>{"currentActivity"}));
  EXPECT_EQ(hostCallToJsonLine(sink->calls[1]),
            R"({"args":["a","b"],"class":"com.example.Bridge","method":"InitilizeAppData"})");
  HostMessage m = hostMessageFromJson(R"({"object": "Loader", "method": "Go", "arg": "1?2"})");
  EXPECT_EQ(m.arg, "1?2");
  EXPECT_THROW(hostMessageFromJson(R"({"method": "Go"})"), std::exception);
  // No sink is set on this bridge, so call() throws instead of dropping the call.
  HostBridge detached(world);
  EXPECT_THROW(detached.call("c", "m", {}), std::runtime_error);
}

}  // namespace
