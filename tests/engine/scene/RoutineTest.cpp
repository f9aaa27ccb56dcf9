/*
 * Runs coroutines on a component and checks the exact frame in which each wait ends. Every routine
 * marks its progress with text and frame number, and the fixture steps the world once first, so a
 * routine started by a test begins in frame 1. Starting runs the body up to its first wait, and
 * each world step then resumes those whose wait is over. Stopping, destruction and exceptions are
 * checked by what still runs afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

class Runner : public Component {
 public:
  std::vector<std::string> steps;
  bool flag = false;
  bool isFlagSet() const { return flag; }
  std::uint64_t frame() const { return world()->frameCount(); }
  // An entry such as "b@2" means that point was reached in frame 2, so order and timing are
  // compared together.
  void mark(const std::string& s) { steps.push_back(s + "@" + std::to_string(frame())); }

  Routine waitsNextFrame() {
    mark("a");
    co_await nextFrame();
    mark("b");
  }
  Routine waitsScaled(double s) {
    mark("begin");
    co_await seconds(s);
    mark("end");
  }
  Routine waitsReal(double s) {
    co_await realSeconds(s);
    mark("real");
  }
  Routine waitsFlag() {
    // A local of the coroutine lives in its frame, so the condition stays valid while the routine
    // is suspended.
    auto ready = until(this, &Runner::isFlagSet);
    co_await ready;
    mark("flag");
  }
  Routine child() {
    mark("child-in");
    co_await nextFrame();
    mark("child-out");
  }
  Routine parent() {
    mark("parent-in");
    co_await child();
    mark("parent-out");
  }
  // The name is taken by value because the coroutine frame keeps its own copy. A reference to the
  // temporary string made from "a" would dangle after the first wait.
  Routine loops(std::string name) {
    while (true) {
      mark(name);
      co_await nextFrame();
    }
  }
  Routine endOfFrameStep() {
    co_await endOfFrame();
    mark("eof");
  }
  Routine throws() {
    // Waiting first makes the exception come out during a world step and not inside startRoutine.
    co_await nextFrame();
    throw std::runtime_error("boom");
  }
};

struct RoutineTest : ::testing::Test {
  World world;
  Runner* r = nullptr;
  void SetUp() override {
    registerComponent<Runner>("Runner");
    r = world.createObject("r")->addComponent<Runner>();
    world.step();  // frame 1
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

TEST_F(RoutineTest, FirstStepRunsAtOnceAndNextFrameResumesOnTheFollowingFrame) {
  r->startRoutine("x", r->waitsNextFrame());
  EXPECT_EQ(r->steps, (std::vector<std::string>{"a@1"}));
  frames(2);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"a@1", "b@2"}));
}

TEST_F(RoutineTest, ScaledWaitEndsOnTheExactFrameAndFreezesAtTimeScaleZero) {
  r->startRoutine("x", r->waitsScaled(1.0));  // 30 steps of 1/30 s
  frames(29);
  EXPECT_EQ(r->steps.size(), 1u);
  // The wait began in frame 1 and 30 steps of 1/30 s make one second, so it ends in frame 31;
  // after 29 steps there is still just "begin".
  frames(1);
  EXPECT_EQ(r->steps.back(), "end@31");

  r->steps.clear();
  r->startRoutine("y", r->waitsScaled(0.1));
  r->startRoutine("z", r->waitsReal(0.1));
  world.clock().setTimeScale(0);
  // 0.1 s is three steps, so the real wait ends at 31 + 3 = 34 while the scaled one stands still.
  // The 30 frozen frames lead to frame 61, and three more at normal speed end it at 64.
  frames(30);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"begin@31", "real@34"}));
  world.clock().setTimeScale(1);
  frames(3);
  EXPECT_EQ(r->steps.back(), "end@64");
}

TEST_F(RoutineTest, ConditionWaitAndNestedRoutine) {
  r->startRoutine("f", r->waitsFlag());
  r->startRoutine("n", r->parent());
  frames(2);
  // Set after frame 3, so the condition is first seen true in frame 4. The child and its parent
  // both finish in frame 2: returning from a nested routine costs no extra frame.
  r->flag = true;
  frames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"parent-in@1", "child-in@1", "child-out@2",
                                                "parent-out@2", "flag@4"}));
}

TEST_F(RoutineTest, StopByNameStopsEveryRoutineOfThatName) {
  r->startRoutine("loop", r->loops("a"));
  r->startRoutine("loop", r->loops("b"));
  r->startRoutine("other", r->loops("c"));
  r->stopRoutine("loop");
  // Clears what the loops marked on starting, so the list shows just what runs after the stop.
  r->steps.clear();
  frames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"c@2"}));
  EXPECT_FALSE(r->isRoutineRunning("loop"));
  EXPECT_TRUE(r->isRoutineRunning("other"));
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectStopsItsRoutines) {
  r->startRoutine("loop", r->loops("a"));
  r->object().setActive(false);
  EXPECT_EQ(world.routines().count(), 0u);
  r->object().setActive(true);
  r->startRoutine("loop", r->loops("b"));
  // The routines are gone as soon as destroy returns, with no step in between. r must not be used
  // after this.
  world.destroy(&r->object());
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAndFailuresStopOnlyTheRoutine) {
  world.addStageHook(Stage::Animation, [&] {
    if (world.frameCount() == 2) r->startRoutine("e", r->endOfFrameStep());
  });
  r->startRoutine("t", r->throws());
  r->startRoutine("loop", r->loops("l"));
  // Covers frames 2 and 3. The exception is thrown in frame 2 and does not leave step(), and the
  // loop started beside it keeps running.
  frames(2);
  EXPECT_NE(std::find(r->steps.begin(), r->steps.end(), "eof@2"), r->steps.end());
  EXPECT_FALSE(r->isRoutineRunning("t"));
  EXPECT_TRUE(r->isRoutineRunning("loop"));
}

}  // namespace
