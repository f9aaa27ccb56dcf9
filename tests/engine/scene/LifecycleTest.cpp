/*
 * Pins down when component callbacks run: at creation, on activation, through the stages of a
 * frame, on destruction and across a scene switch. Most tests use a component that writes each
 * callback into a log shared through a global pointer, and compare the whole log, so an extra or
 * misplaced call fails too. The rest cover searching by name, rectangle layout, and an object that
 * destroys itself while it is waking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Points at the running fixture's log and is null between tests. The log is a fixture member and
// each World is local to a test body, so callbacks made while a world is torn down still have
// somewhere to write.
std::vector<std::string>* gTrace = nullptr;

// Writes an entry as "object.callback", such as "a.awake", so the order across several objects can
// be read from one list.
void trace(const Component& c, const char* what) {
  if (gTrace) gTrace->push_back(c.object().name() + "." + what);
}

class Probe : public Component {
 public:
  void awake() override { trace(*this, "awake"); }
  void onEnable() override { trace(*this, "enable"); }
  void onDisable() override { trace(*this, "disable"); }
  void start() override { trace(*this, "start"); }
  void update() override { trace(*this, "update"); }
  void lateUpdate() override { trace(*this, "late"); }
  void onDestroy() override { trace(*this, "destroy"); }
};

struct LifecycleTest : ::testing::Test {
  std::vector<std::string> log;
  void SetUp() override {
    // Runs before every test of the fixture, so registering the same type under the same name
    // again has to be harmless.
    registerComponent<Probe>("Probe");
    gTrace = &log;
  }
  void TearDown() override { gTrace = nullptr; }
};

TEST_F(LifecycleTest, FrameOrderFollowsTheStages) {
  World world;
  world.addStageHook(Stage::Input, [&] { log.push_back("input"); });
  world.addStageHook(Stage::HostMessages, [&] { log.push_back("messages"); });
  world.addStageHook(Stage::Loads, [&] { log.push_back("loads"); });
  world.addStageHook(Stage::Animation, [&] { log.push_back("animation"); });
  world.addStageHook(Stage::Audio, [&] { log.push_back("audio"); });
  world.addStageHook(Stage::Render, [&] { log.push_back("render"); });
  world.addStageHook(Stage::EndOfFrame, [&] { log.push_back("eof"); });
  Object* a = world.createObject("a");
  a->addComponent<Probe>();
  Object* b = world.createObject("b");
  b->addComponent<Probe>();
  world.step();
  // Stages finish for all objects before the next begins: both starts come before either update,
  // and both updates before the animation hook.
  std::vector<std::string> expected = {
      "a.awake",   "a.enable", "b.awake", "b.enable",  // at creation
      "input",     "messages", "loads",   "a.start",  "b.start", "a.update", "b.update",
      "animation", "a.late",   "b.late",  "audio",    "render",  "eof"};
  EXPECT_EQ(log, expected);
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenFirstActivated) {
  World world;
  Object* parent = world.createObject("p");
  // The parent is switched off before the child gets its component, so even awake is held back
  // until the parent is activated.
  parent->setActive(false);
  Object* child = world.createObject("c", parent);
  child->addComponent<Probe>();
  world.step();
  EXPECT_TRUE(log.empty());
  parent->setActive(true);
  world.step();
  EXPECT_EQ(log,
            (std::vector<std::string>{"c.awake", "c.enable", "c.start", "c.update", "c.late"}));
  log.clear();
  parent->setActive(false);
  world.step();
  // Just the disable appears: the step after it brings no update for an inactive object.
  EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsReadNull) {
  World world;
  Object* a = world.createObject("a");
  Probe* p = a->addComponent<Probe>();
  Ref<Object> ref(a);
  Ref<Probe> pref(p);
  world.step();
  log.clear();
  // The hook runs between update and lateUpdate, so the "a.late" in the expected log comes after
  // the destroy call. The check on ref matters because a hook stays registered and would run again
  // in later frames with the object gone.
  world.addStageHook(Stage::Animation, [&] {
    if (ref) world.destroy(ref.get());
  });
  world.step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  // Still updated in the frame it was destroyed in; torn down at the end.
  EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
  EXPECT_EQ(world.find("a"), nullptr);
}

TEST_F(LifecycleTest, DisabledComponentStartsWhenEnabled) {
  World world;
  Object* a = world.createObject("a");
  Probe* p = a->addComponent<Probe>();
  p->setEnabled(false);
  world.step();
  // Drops the awake, enable and disable entries from creation. The step above ran with the
  // component disabled, so start is still owed and comes in the next frame.
  log.clear();
  p->setEnabled(true);
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"a.enable", "a.start", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, SurvivorsStayAcrossSceneSwitches) {
  World world;
  Object* keep = world.createObject("keep");
  keep->addComponent<Probe>();
  world.dontDestroyOnLoad(keep);
  Object* gone = world.createObject("gone");
  gone->addComponent<Probe>();
  // Refs are used because the raw pointer gone dangles after the switch, while its Ref reads null.
  Ref<Object> keepRef(keep), goneRef(gone);
  std::vector<std::unique_ptr<Object>> roots;
  roots.push_back(std::make_unique<Object>("fresh"));
  // Takes ownership of the new roots and drops the old scene's objects within the call; no step is
  // needed before goneRef reads null.
  world.switchScene("next", std::move(roots));
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(goneRef);
  EXPECT_EQ(world.activeScene().name(), "next");
  EXPECT_NE(world.find("fresh"), nullptr);
  EXPECT_NE(world.find("keep"), nullptr);
}

TEST_F(LifecycleTest, FindByNameAndPath) {
  World world;
  Object* root = world.createObject("Canvas");
  Object* panel = world.createObject("Panel", root);
  Object* label = world.createObject("Label", panel);
  EXPECT_EQ(world.find("Label"), label);
  EXPECT_EQ(world.find("Canvas/Panel/Label"), label);
  EXPECT_EQ(root->findChild("Panel/Label"), label);
  panel->setActive(false);
  EXPECT_EQ(world.find("Label"), nullptr);           // the scene search sees active objects only
  EXPECT_EQ(root->findChild("Panel/Label"), label);  // a child search sees inactive ones too
}

TEST_F(LifecycleTest, RectTransformsLayOutAgainstTheParent) {
  World world;
  Object* canvas = world.createObject("Canvas");
  canvas->transform().setSizeDelta({720, 1280});
  Object* fill = world.createObject("Fill", canvas);
  auto& t = fill->transform();
  t.setAnchorMin({0, 0});
  // With the anchors at opposite corners and both offsets zero, the rect takes its parent's full
  // size.
  t.setAnchorMax({1, 1});
  t.setOffsetMin({0, 0});
  t.setOffsetMax({0, 0});
  EXPECT_EQ(t.rectSize(), (Vec2{720, 1280}));
  EXPECT_EQ(t.localPosition(), (Vec3{0, 0, 0}));
  Object* corner = world.createObject("Corner", canvas);
  auto& c = corner->transform();
  c.setAnchorMin({1, 1});
  c.setAnchorMax({1, 1});
  c.setPivot({1, 1});
  c.setSizeDelta({100, 50});
  c.setAnchoredPosition({-10, -20});
  // The canvas's top right corner lies at (360, 640) from its centre, and the anchored position
  // moves that to (350, 620). The pivot is the rect's own top right corner, so its size of 100 by
  // 50 does not enter into it.
  EXPECT_EQ(c.localPosition(), (Vec3{350, 620, 0}));
}

}  // namespace

namespace {

// Counts its live instances in a static, raised in awake and lowered in onDestroy. The test relies
// on the count starting at zero.
class SelfRemover : public engine::Component {
 public:
  static int alive;
  void awake() override {
    ++alive;
    if (alive > 1) world()->destroy(&object());  // a second copy removes itself at once
  }
  void onDestroy() override { --alive; }
};
int SelfRemover::alive = 0;

TEST(Lifecycle, DestroyingFromAwakeOutsideAFrameIsSafe) {
  engine::registerComponent<SelfRemover>("SelfRemover");
  engine::World world;
  // Builds the tree outside any world, with the component already attached, so awake runs when
  // adopt brings it in.
  auto makeTree = [] {
    auto root = std::make_unique<engine::Object>("copy");
    root->addComponent<SelfRemover>();
    root->addDetachedChild(std::make_unique<engine::Object>("child"));
    return root;
  };
  world.adopt(makeTree());
  world.adopt(makeTree());
  // The second awake raised the count to 2 and asked for destruction, and onDestroy brought it
  // back to 1. No step has run, so outside a frame the removal does not wait for one.
  EXPECT_EQ(SelfRemover::alive, 1);
  EXPECT_EQ(world.activeScene().rootCount(), 1u);
  // GetComponent by a base type finds the derived one.
  EXPECT_NE(world.find("copy")->getComponent<engine::Component>(), nullptr);
}

}  // namespace
