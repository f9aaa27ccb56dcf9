/*
 * Tests the Animator inside a stepped World: events, curves, transitions, pausing and the loading
 * of controllers. Most tests call build(), which makes a small object tree, gives its root a
 * controller parsed from JSON and takes one step of zero length; steps() then moves time on by a
 * fixed amount per frame. Results are read from the Receiver, whose methods log the events and
 * whose fields the curves drive, or from the objects' transforms. The tests near the end leave the
 * world aside and check how controllers are read from files and how bad ones are refused.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Receives animation events and carries fields of every kind a curve can drive.
class Receiver : public Component {
 public:
  float level = 0;
  double precise = 0;
  int count = 0;
  bool lit = false;
  Color tint{1, 1, 1, 1};
  // Events in the order they arrived, with their arguments, so order and count are checked
  // together.
  std::vector<std::string> calls;

  void ping() { calls.push_back("ping"); }
  void say(std::string s) { calls.push_back("say:" + s); }
  void add(int n) { calls.push_back("add:" + std::to_string(n)); }

  // The names given here are the ones the JSON uses: fields as a curve's "property", methods as an
  // event's "function". Event arguments are written as text, so add() also shows that "7" arrives
  // as an int.
  static void reflect(TypeBuilder<Receiver>& t) {
    t.field("level", &Receiver::level)
        .field("precise", &Receiver::precise)
        .field("count", &Receiver::count)
        .field("lit", &Receiver::lit)
        .field("tint", &Receiver::tint);
    t.method("ping", &Receiver::ping).method("say", &Receiver::say).method("add", &Receiver::add);
  }
};

// With no asset source, clips have to be written inline. The label "test controller" is expected
// back in the error messages.
std::shared_ptr<AnimatorController> controllerFrom(const char* text) {
  return AnimatorController::fromJson(nlohmann::json::parse(text), "test controller", nullptr);
}

struct AnimatorTest : ::testing::Test {
  World world;
  // These point into the tree that `world` owns and are null until build() has run.
  Object* root = nullptr;
  Animator* animator = nullptr;
  Receiver* receiver = nullptr;

  // Runs before every test, so the registrations must bear being repeated within one process. The
  // cap on a frame's time lies above the 0.25 and 0.4 s steps used here and does not shorten them.
  void SetUp() override {
    registerAnimTypes();
    registerComponent<Receiver>("AnimReceiver");
    world.clock().setMaximumDeltaTime(1);
    world.clock().setFixedStep(0.25);
  }

  // Animator and receiver on one object, with a child "Child/Leaf" below it.
  void build(const char* controllerJson) {
    auto tree = std::make_unique<Object>("Root");
    auto child = std::make_unique<Object>("Child");
    auto leaf = std::make_unique<Object>("Leaf");
    leaf->addComponent<Receiver>();
    child->addDetachedChild(std::move(leaf));
    tree->addDetachedChild(std::move(child));
    receiver = tree->addComponent<Receiver>();
    animator = tree->addComponent<Animator>();
    // Set before the world adopts the tree, so the controller is in place for the very first
    // frame.
    animator->controller = controllerFrom(controllerJson);
    root = world.adopt(std::move(tree));
    world.step();  // the first frame has no elapsed time
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

TEST_F(AnimatorTest, OneFrameCrossingThreeEventsFiresThemAllInTimeOrder) {
  build(R"({"states": [{"name": "A", "clip": {"name": "a", "length": 1, "events": [
      {"time": 0.2, "function": "say", "argument": "third"},
      {"time": 0.05, "function": "ping"},
      {"time": 0.1, "function": "add", "argument": "7"}]}}]})");
  EXPECT_TRUE(receiver->calls.empty());
  // One step of 0.25 s passes 0.05, 0.1 and 0.2 together. The JSON lists them out of order, so the
  // calls show that time decides.
  steps(1);
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"ping", "add:7", "say:third"}));
  steps(4);  // past the end of a clip that does not loop: nothing fires again
  EXPECT_EQ(receiver->calls.size(), 3u);
}

TEST_F(AnimatorTest, LoopingClipFiresEventsAgainAfterEachWrap) {
  world.clock().setFixedStep(0.4);
  build(R"({"states": [{"name": "A", "loop": true, "clip": {"length": 1, "events": [
      {"time": 0, "function": "say", "argument": "start"},
      {"time": 0.15, "function": "say", "argument": "a"},
      {"time": 0.9, "function": "say", "argument": "b"}]}}]})");
  // An event at time 0 fires with the first frame that moves time, not on the step inside build().
  // The third step passes b at 0.9, then start at 1.0 and a at 1.15 of the second round.
  steps(3);  // (0, 0.4], (0.4, 0.8], (0.8, 1.2]: the last one wraps
  EXPECT_EQ(receiver->calls,
            (std::vector<std::string>{"say:start", "say:a", "say:b", "say:start", "say:a"}));
  // State time keeps counting across loops instead of wrapping back to 0.2.
  EXPECT_NEAR(animator->stateTime(), 1.2, 1e-9);
}

TEST_F(AnimatorTest, TimeScaleZeroFiresNothingAndHoldsTheState) {
  build(R"({"states": [{"name": "A", "clip": {"length": 2, "events": [
      {"time": 0, "function": "ping"}, {"time": 0.1, "function": "ping"}],
      "curves": [{"property": "position.x", "keys": [[0, 0], [2, 2]]}]}}]})");
  world.clock().setTimeScale(0);
  steps(5);
  EXPECT_TRUE(receiver->calls.empty());
  EXPECT_EQ(animator->stateTime(), 0);
  world.clock().setTimeScale(1);
  // The first moving frame covers 0 to 0.25 s, so the event at 0, held back while time stood
  // still, fires along with the one at 0.1.
  steps(1);
  EXPECT_EQ(receiver->calls.size(), 2u);
}

TEST_F(AnimatorTest, CurvesDriveTransformObjectAndReflectedFields) {
  // A curve without "path" drives the animator's own object, and one without "component" drives
  // the transform or the object's active flag. Nested names such as "tint.a" reach a single part
  // of a field.
  build(R"({"states": [{"name": "A", "clip": {"length": 1, "curves": [
      {"property": "position.y", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 10]]},
      {"property": "rotation.z", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 90]]},
      {"path": "Child", "property": "active", "keys": [{"time": 0, "value": 1, "interpolation": "constant"}, [0.5, 0]]},
      {"path": "Child/Leaf", "component": "AnimReceiver", "property": "level",
       "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 4]]},
      {"component": "AnimReceiver", "property": "precise", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 2]]},
      {"component": "AnimReceiver", "property": "count", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 8]]},
      {"component": "AnimReceiver", "property": "lit", "keys": [{"time": 0, "value": 0, "interpolation": "linear"}, [1, 1]]},
      {"component": "AnimReceiver", "property": "tint.a", "keys": [{"time": 0, "value": 1, "interpolation": "linear"}, [1, 0]]}
  ]}}]})");
  Object* child = root->findChild("Child");
  auto* leaf = root->findChild("Child/Leaf")->getComponent<Receiver>();
  steps(3);  // t = 0.75
  EXPECT_NEAR(root->transform().localPosition().y, 7.5f, 1e-4f);
  EXPECT_NEAR(root->transform().localEulerAngles().z, 67.5f, 1e-3f);
  // The constant curve drops to 0 at 0.5 s, so the child is off by 0.75 s. Its leaf is still
  // driven: 4 * 0.75 = 3.
  EXPECT_FALSE(child->activeSelf());
  EXPECT_NEAR(leaf->level, 3, 1e-5f);
  EXPECT_NEAR(receiver->precise, 1.5, 1e-6);
  // 8 * 0.75 = 6 lands on a whole number, so the check does not depend on how fractions are
  // rounded. For the bool below, 0.75 counts as true.
  EXPECT_EQ(receiver->count, 6);
  EXPECT_TRUE(receiver->lit);
  EXPECT_NEAR(receiver->tint.a, 0.25f, 1e-5f);
  EXPECT_EQ(receiver->tint.r, 1);
}

TEST_F(AnimatorTest, TransitionsFollowBooleansWithAndWithoutExitTime) {
  build(R"({"parameters": [{"name": "go"}, {"name": "back", "default": false}],
    "states": [{"name": "Idle", "loop": true, "clip": {"length": 1}},
               {"name": "Run", "clip": {"length": 0.5}},
               {"name": "Done"}],
    "defaultState": "Idle",
    "transitions": [
      {"from": "Idle", "to": "Run", "conditions": [{"parameter": "go"}]},
      {"from": "Run", "to": "Done", "hasExitTime": true, "exitTime": 1},
      {"from": "any", "to": "Idle", "conditions": [{"parameter": "back"}]}]})");
  EXPECT_EQ(animator->currentState(), "Idle");
  // 1.5 s runs past the end of the looping 1 s clip. Idle stays because "go" has no default and so
  // starts as false.
  steps(6);
  EXPECT_EQ(animator->currentState(), "Idle");
  animator->setBool("go", true);
  EXPECT_TRUE(animator->getBool("go"));
  // A transition without an exit time is taken on the next step once its condition holds, wherever
  // the clip is.
  steps(1);
  EXPECT_EQ(animator->currentState(), "Run");
  steps(1);  // 0.25 of 0.5 s
  EXPECT_EQ(animator->currentState(), "Run");
  // The exit time is a fraction of the clip: 1 times 0.5 s is reached on the second step after Run
  // began. It needs no condition.
  steps(1);
  EXPECT_EQ(animator->currentState(), "Done");
  animator->setBool("back", true);
  steps(1);
  EXPECT_EQ(animator->currentState(), "Idle");
  // Booleans stay set after a transition. "back" still holds too, yet the way from Idle to Run
  // wins over the one from any state to Idle.
  steps(1);  // "go" still holds: one transition per frame, so Idle leaves again only now
  EXPECT_EQ(animator->currentState(), "Run");
}

TEST_F(AnimatorTest, DisablingPausesWhereItIsAndPlayRestartsAState) {
  build(R"({"states": [{"name": "A", "clip": {"length": 4, "curves": [
      {"property": "scale.x", "keys": [{"time": 0, "value": 1, "interpolation": "linear"}, [4, 5]]}]}},
      {"name": "B", "clip": {"length": 1}}]})");
  steps(2);
  // The four steps while disabled would add a whole second. Time stays at 0.5 and the scale at 1 +
  // 0.5 = 1.5, then both go on from there once it is enabled again.
  animator->setEnabled(false);
  steps(4);
  EXPECT_DOUBLE_EQ(animator->stateTime(), 0.5);
  EXPECT_NEAR(root->transform().localScale().x, 1.5f, 1e-5f);
  animator->setEnabled(true);
  steps(2);
  EXPECT_DOUBLE_EQ(animator->stateTime(), 1.0);
  EXPECT_NEAR(root->transform().localScale().x, 2.0f, 1e-5f);

  // Playing the current state restarts it, and its curves are applied at once: the scale is back
  // to 1 without a step in between.
  animator->play("A");
  EXPECT_EQ(animator->stateTime(), 0);
  EXPECT_NEAR(root->transform().localScale().x, 1.0f, 1e-5f);
  // An unknown name is ignored and the current state kept.
  animator->play("Missing");
  EXPECT_EQ(animator->currentState(), "A");
}

TEST_F(AnimatorTest, ControllerListsEachClipOnceWithItsLength) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("orvel-anim-" + std::to_string(::getpid()));
  fs::create_directories(dir / "anim");
  // No "length" is given, so it comes from the content: the event at 3 lies beyond the last key at
  // 2.5.
  std::ofstream(dir / "anim/intro.json") << R"({"name": "intro", "curves": [
      {"property": "position.x", "keys": [[0, 0], [2.5, 1]]}], "events": [{"time": 3, "function": "ping"}]})";
  std::ofstream(dir / "anim/hold.json") << R"({"name": "hold", "length": 1.5})";
  std::ofstream(dir / "main.json") << R"({"states": [
      {"name": "A", "clip": "anim/intro.json"}, {"name": "B", "clip": "anim/hold.json"},
      {"name": "C", "clip": "anim/intro.json"}, {"name": "Empty"}]})";
  DirectoryAssetSource source(dir);
  auto c =
      std::dynamic_pointer_cast<AnimatorController>(source.load("main.json", "AnimatorController"));
  ASSERT_TRUE(c);
  auto clips = c->clips();
  // Four states give two clips: A and C share intro, and Empty has none.
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].name, "intro");
  EXPECT_FLOAT_EQ(clips[0].length, 3);  // its last event
  EXPECT_EQ(clips[1].name, "hold");
  EXPECT_FLOAT_EQ(clips[1].length, 1.5f);

  // A document's animator names the controller as an asset of the same source.
  auto roots = DocumentLoader::buildFromText(R"({"objects": [{"name": "Theme", "components": [
      {"type": "Animator", "fields": {"controller": {"asset": "main.json"}, "speed": 2}}]}]})",
                                             "theme", &source);
  auto* fromDocument = roots.at(0)->getComponent<Animator>();
  // Compares pointers, not content: loading the same name twice from one source must give the same
  // object.
  EXPECT_EQ(fromDocument->controller, c);  // one cached asset
  EXPECT_EQ(fromDocument->clips().size(), 2u);
  EXPECT_FLOAT_EQ(fromDocument->speed, 2);
  fs::remove_all(dir);
}

// Every message must name both the fault and the controller it came from. The clip given as a file
// name fails because there is no source to load it from.
TEST_F(AnimatorTest, BadControllersNameTheirFault) {
  struct Case {
    const char* json;
    const char* fault;
  } cases[] = {
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z"}]})", "no state 'Z'"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "repeats"},
      {R"({"states": [{"name": "A", "speed": -1}]})", "speed"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
          "conditions": [{"parameter": "nope"}]}]})",
       "no parameter 'nope'"},
      {R"({"states": [{"name": "A", "clip": {"events": [{"time": -1, "function": "f"}]}}]})",
       "bad time"},
      {R"({"states": [{"name": "A", "clip": "a.json"}]})", "bundle"},
      {R"({"states": [], "extra": 1})", "unknown key 'extra'"},
  };
  for (const Case& c : cases) {
    try {
      controllerFrom(c.json);
      // Does not end the test, so the remaining cases still run after one is wrongly accepted.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test controller"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
