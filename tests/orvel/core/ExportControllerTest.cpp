#include <gtest/gtest.h>

#include "engine/doc/DocumentLoader.h"
#include "engine/scene/World.h"
#include "orvel/core/CoreTypes.h"
#include "orvel/core/ExportController.h"

using namespace orvel;

namespace {

const char* kScene = R"({"objects": [{"name": "ExportController", "components": [
    {"type": "ExportController", "fields": {"Userlanguage": "English"}}]}]})";

TEST(ExportController, TheFirstInstanceSurvivesSceneLoadsAndALaterCopyRemovesItself) {
  registerCoreTypes();
  engine::World world;
  world.switchScene("_PreviewScreen",
                    engine::DocumentLoader::buildFromText(kScene, "preview", nullptr));
  ExportController* first = ExportController::instance;
  ASSERT_NE(first, nullptr);
  first->CurrentSize = "2";
  first->startTime = 12.5f;
  // The preview scene loaded again brings a second copy with it.
  world.switchScene("_ExportScene", {});
  world.switchScene("_PreviewScreen",
                    engine::DocumentLoader::buildFromText(kScene, "preview", nullptr));
  world.step();
  EXPECT_EQ(ExportController::instance, first);
  EXPECT_EQ(world.findObjectsOfType<ExportController>().size(), 1u);
  EXPECT_EQ(first->CurrentSize, "2");
  EXPECT_FLOAT_EQ(first->startTime, 12.5f);
}

TEST(ExportController, AspectCodes) {
  EXPECT_EQ(aspectPixels("0").height, 1280);
  EXPECT_EQ(aspectPixels("1").height, 900);
  EXPECT_EQ(aspectPixels("2").width, 720);
  EXPECT_EQ(aspectPixels("3").width, 1280);
  EXPECT_EQ(aspectPixels("4").width, 0);
  EXPECT_TRUE(isTemplateAspect("2"));
  EXPECT_FALSE(isTemplateAspect("3"));  // landscape has no template variant
}

}  // namespace
