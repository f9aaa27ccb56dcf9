/*
 * Checks how scenes are switched in a running World, at once and in the background. The fixture
 * writes three small scene files into a folder of its own; the third has a number for a name and
 * can't be loaded. A background load moves on as the world is stepped, so the tests step until a
 * condition holds and then look at which objects the world contains.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Wait.h"
#include "engine/doc/SceneManager.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

struct SceneManagerTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("orvel-scenes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    write("first", R"({"objects": [{"name": "One"}]})");
    write("second", R"({"objects": [{"name": "Two"}]})");
    write("broken", R"({"objects": [{"name": 5}]})");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / (name + ".json")) << text;
  }
};

TEST_F(SceneManagerTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  World world;
  SceneManager scenes(world, dir, nullptr);
  ASSERT_TRUE(scenes.loadScene("first"));
  EXPECT_NE(world.find("One"), nullptr);
  auto op = scenes.loadSceneAsync("second");
  // Set before the first step, so the load has no chance to activate by itself.
  op->setAllowSceneActivation(false);
  engine::test::stepUntil([&] { return op->progress() >= 0.9f; }, [&] { world.step(); });
  // Further steps show that the load is held at 0.9 and was not just passing through it.
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_NE(world.find("One"), nullptr);
  op->setAllowSceneActivation(true);
  // One step is enough for the switch: the old scene's object goes and the new one's appears.
  world.step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(world.find("One"), nullptr);
  EXPECT_NE(world.find("Two"), nullptr);
  EXPECT_EQ(scenes.activeSceneName(), "second");
}

TEST_F(SceneManagerTest, ABadOrMissingSceneKeepsTheCurrentOne) {
  World world;
  SceneManager scenes(world, dir, nullptr);
  ASSERT_TRUE(scenes.loadScene("first"));
  EXPECT_FALSE(scenes.loadScene("broken"));
  // The file of that name exists inside the folder, but a name that climbs out of it gives false.
  EXPECT_FALSE(scenes.loadScene("../first"));
  auto op = scenes.loadSceneAsync("missing");
  // A background load that fails still finishes: isDone turns true and the reason is in error(),
  // with no exception.
  engine::test::stepUntil([&] { return op->isDone(); }, [&] { world.step(); });
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->error().empty());
  EXPECT_NE(world.find("One"), nullptr);
}

}  // namespace
